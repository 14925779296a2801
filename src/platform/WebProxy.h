// A forwarding web proxy on the loopback interface, one for each web view,
// through which the view makes every connection. The web engine reaches hosts
// by name and says nothing of the address it connects to; here the name is
// looked up and, while the proxy is guarded, a connection is made only to an
// address the check allows, whatever the name, the redirect or the part of the
// page that asked for it. Plain requests (absolute URLs) are forwarded one per
// connection; CONNECT opens a tunnel (https, web sockets). Built into the
// module tovel_webview.
#pragma once

#include <memory>

#include "platform/Download.h"

namespace platform {

class WebProxy {
public:
    // Listens on 127.0.0.1 on a free port; Port() is 0 when it could not.
    explicit WebProxy(PublicAddressCheck allowed);
    // Stops listening and ends every connection.
    ~WebProxy();
    WebProxy(const WebProxy&) = delete;
    WebProxy& operator=(const WebProxy&) = delete;

    int Port() const;
    // Guarded, only addresses allowed accepts are reached, and the connections
    // made before, while unguarded, are ended.
    void SetGuarded(bool guarded);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
