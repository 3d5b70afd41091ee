/*
 * Supplies the driver with its port list and port opener for this system. The lister puts recorder
 * bridges first and the ports from HMOORDRV_PORTS after them, and leaves paths untouched when the
 * tty class cannot be read.
 */
#include "hmoordrv/Driver.h"
#include "hmoordrv/PortDiscovery.h"
#include "hmoordrv/TermiosPort.h"

#include <cstdlib>

namespace hmoor {

PortLister systemPortLister() {
    return [](std::vector<std::string>& paths) {
        std::vector<TtyPort> ports;
        if (listTtyPorts("/sys", "/dev", ports) != code(DiscoveryResult::Found))
            return kPortListUnreadable;
        paths = recorderBridgePorts(ports);
        appendOverridePorts(paths, std::getenv("HMOORDRV_PORTS"));
        return code(DiscoveryResult::Found);
    };
}

PortOpener termiosPortOpener() {
    return [](const std::string& path) -> std::unique_ptr<Transport> { return TermiosPort::open(path); };
}

PortOpener systemPortOpener() {
    return termiosPortOpener();
}

} // namespace hmoor
