#pragma once

#include <QLoggingCategory>

// Protocol trace of the FTP client (commands, replies, states); off by default,
// QT_LOGGING_RULES="ftp.debug=true" turns it on. Passwords are never traced.
Q_DECLARE_LOGGING_CATEGORY(lcFtp)
