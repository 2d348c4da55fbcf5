#pragma once

#include "ftpclient.h"
#include "ftptestserver.h"

// Queues connect and login to server on client, as the server's own user.
inline void connectAndLogin(FtpClient &client, const FtpTestServer &server)
{
    client.connectToHost(server.host(), server.port());
    client.login(server.user(), server.password());
}
