// A forwarding web proxy on the loopback interface, through which the web
// views of worlds from the net make every connection. The web engine reaches
// hosts by name and says nothing of the address it connects to; here the name
// is looked up and a connection is made only to an address the check allows,
// whatever the name, the redirect or the part of the page that asked for it.
// Plain requests (absolute URLs) are forwarded one per connection; CONNECT
// opens a tunnel (https, web sockets). Built into the module tovel_webview.
#pragma once

#include "platform/Download.h"

namespace platform {

// Starts the proxy on 127.0.0.1 on a free port, once per process; later calls
// return the same port. Every connection out goes to an address allowed
// accepts. 0 when it could not listen.
int StartWebProxy(PublicAddressCheck allowed);

}  // namespace platform
