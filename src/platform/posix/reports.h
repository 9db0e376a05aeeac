#pragma once
#include <string>

namespace tarvo::platform::posix {

/// The stand-in for "systeminfo": host, OS, kernel, processor, memory, boot time,
/// read from /etc/os-release, uname and /proc.
std::string machineReport();

/// The stand-in for "ipconfig /all": every interface with its state, MAC address,
/// MTU and addresses, then the default gateway and the DNS servers.
std::string networkReport();

}  // namespace tarvo::platform::posix
