# Built-in values of the two programs. Each program folder turns them into a
# generated header; its end-to-end target shadows them with test values.
set(BULLETIN_FTP_PORT 21 CACHE STRING "FTP port of the message server")
set(BULLETIN_FTP_USER "messages@example.com" CACHE STRING "FTP user of the message server")
set(BULLETIN_FTP_PASSWORD "" CACHE STRING "FTP password of the message server")
set(BULLETIN_WEB_HOST "www.example.com" CACHE STRING "Web host named in the message window")
# Not a cache setting: the 50 minutes after which bulletin ends itself are part
# of the program. Only a test target builds with a shorter time.
set(BULLETIN_WATCHDOG_MS 3000000)
set(CARDCHECK_SERVICE_HOST "cardservice.example.com" CACHE STRING "Host of the card validation service")
set(CARDCHECK_PROXY_HOST "localhost" CACHE STRING "Host of the local HTTP proxy")
set(CARDCHECK_PROXY_PORT 5016 CACHE STRING "Port of the local HTTP proxy")
set(CARDCHECK_BLOCKED_STATUS "14" CACHE STRING "Status value the validation service gives a blocked card")

if(BULLETIN_FTP_PASSWORD STREQUAL "")
    message(NOTICE "BULLETIN_FTP_PASSWORD is empty: bulletin will log in without a password. "
                   "Set it with -DBULLETIN_FTP_PASSWORD=... for a real server.")
endif()
