/*
 * Builds two plain-text reports with Chinese labels, one about the machine and one about its
 * network, from system calls and from files under /etc, /proc and /sys. The small readers return
 * an empty string when a file or key is missing, and the line that prints the value then puts a
 * fallback word in its place, so a source that cannot be read costs one value and not the report.
 * Nothing is cached: each call reads its sources again.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/posix/native.h"

namespace tarvo::platform::posix {

namespace {

// A file that cannot be opened and one with an empty first line both give an empty string;
// networkReport picks the fallback word for each field.
std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Strips one pair of matching quotes: "Debian" in double quotes becomes Debian. The size check
// keeps a lone quote character from counting as both ends of a pair.
std::string unquote(std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

std::map<std::string, std::string> osRelease() {
    std::map<std::string, std::string> values;
    std::ifstream in("/etc/os-release");
    // The second path is tried only when the first does not open; if neither does, the loop reads
    // nothing and the map stays empty.
    if (!in) in.open("/usr/lib/os-release");
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || line.empty() || line[0] == '#') continue;
        // Splits at the first '=', so a value may itself hold more of them; a key that appears
        // twice keeps its last value.
        values[line.substr(0, eq)] = unquote(line.substr(eq + 1));
    }
    return values;
}

/// Value of the first "key : value" line of a /proc file.
std::string procField(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // /proc/cpuinfo pads its keys with tabs before the colon, so the name is trimmed at the
        // end before the exact comparison; "model name\t: X" matches "model name" and yields "X".
        std::string name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (name != key) continue;
        std::string value = line.substr(colon + 1);
        const auto start = value.find_first_not_of(" \t");
        return start == std::string::npos ? "" : value.substr(start);
    }
    return "";
}

// Divides by 1024 and drops the remainder: "16318412 kB" gives "15935 MB". Empty, non-numeric or
// overflowing text gives the unknown word.
std::string megabytes(const std::string& kbField) {
    // "16318412 kB": the number first, as stoull read it, and nothing to throw.
    const auto start = kbField.find_first_not_of(" \t");
    if (start == std::string::npos) return "未知";
    unsigned long long kb = 0;
    const char* first = kbField.data() + start;
    const auto [end, error] = std::from_chars(first, kbField.data() + kbField.size(), kb);
    if (error != std::errc() || end == first) return "未知";
    return std::to_string(kb / 1024) + " MB";
}

// The one place where machineReport's empty values turn into the unknown word, so callers may pass
// on whatever they read.
void row(std::ostringstream& out, const std::string& label, const std::string& value) {
    out << label << "：" << (value.empty() ? "未知" : value) << '\n';
}

}  // namespace

std::string machineReport() {
    std::ostringstream out;
    char host[256] = {};
    // One byte less than the buffer is offered, so the last stays zero and the name is terminated
    // even if it was cut short.
    gethostname(host, sizeof host - 1);
    utsname uts{};
    uname(&uts);
    auto os = osRelease();

    row(out, "主机名", host);
    // Looking up an absent key with [] adds an empty value, which row then prints as unknown.
    row(out, "操作系统名称", os.count("PRETTY_NAME") ? os["PRETTY_NAME"] : os["NAME"]);
    row(out, "操作系统版本", os["VERSION"].empty() ? os["VERSION_ID"] : os["VERSION"]);
    row(out, "内核", std::string(uts.sysname) + " " + uts.release + " " + uts.version);
    row(out, "系统类型", uts.machine);
    row(out, "处理器", procField("/proc/cpuinfo", "model name"));
    row(out, "逻辑处理器数", std::to_string(sysconf(_SC_NPROCESSORS_ONLN)));
    row(out, "物理内存总量", megabytes(procField("/proc/meminfo", "MemTotal")));
    row(out, "可用的物理内存", megabytes(procField("/proc/meminfo", "MemAvailable")));

    // Stays 0 when /proc/uptime cannot be read, which selects the branch that prints both times as
    // unknown.
    double uptime = 0;
    {
        std::ifstream in("/proc/uptime");
        in >> uptime;
    }
    if (uptime > 0) {
        // The boot time is derived: the wall clock now minus the whole seconds of uptime.
        const time_t boot = time(nullptr) - static_cast<time_t>(uptime);
        tm local{};
        localtime_r(&boot, &local);
        char when[64];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        row(out, "系统启动时间", when);
        const long total = static_cast<long>(uptime);
        // Each remainder feeds the next smaller unit: 93784 seconds gives 1 day, 2 hours and 3
        // minutes.
        row(out, "系统运行时间", std::to_string(total / 86400) + " 天 " + std::to_string(total % 86400 / 3600) +
                                     " 小时 " + std::to_string(total % 3600 / 60) + " 分");
    } else {
        row(out, "系统启动时间", "");
        row(out, "系统运行时间", "");
    }
    return out.str();
}

std::string networkReport() {
    struct Interface {
        std::vector<std::string> v4, v6;
    };
    // The map sorts by name, so this list keeps the order in which the system first reported the
    // interfaces.
    std::vector<std::string> order;
    std::map<std::string, Interface> interfaces;

    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) == 0) {
        // Frees the list when the block ends; by then every name and address has been copied into
        // strings.
        std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> list(raw, &freeifaddrs);
        // The list has one node per address, so an interface can come up several times; its nodes
        // are merged under its name.
        for (const ifaddrs* ifa = raw; ifa; ifa = ifa->ifa_next) {
            const std::string name = ifa->ifa_name ? ifa->ifa_name : "";
            // Must come before the [] below, which creates the entry and would make every name
            // look already seen.
            if (!interfaces.count(name)) order.push_back(name);
            auto& entry = interfaces[name];
            // An interface without an address is already recorded by now, so it still gets its
            // section in the report.
            if (!ifa->ifa_addr) continue;
            char text[INET6_ADDRSTRLEN] = {};
            if (ifa->ifa_addr->sa_family == AF_INET) {
                const auto* a = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr);
                inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
                std::string item = text;
                if (ifa->ifa_netmask) {
                    char mask[INET_ADDRSTRLEN] = {};
                    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask)->sin_addr, mask,
                              sizeof mask);
                    item += "  子网掩码 " + std::string(mask);
                }
                entry.v4.push_back(item);
            } else if (ifa->ifa_addr->sa_family == AF_INET6) {
                const auto* a = reinterpret_cast<const sockaddr_in6*>(ifa->ifa_addr);
                inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
                // The prefix length is the number of set bits in the mask: ffff:ffff:ffff:ffff::
                // gives 64. Without a mask it prints as 0.
                int prefix = 0;
                if (ifa->ifa_netmask) {
                    const auto* m = reinterpret_cast<const sockaddr_in6*>(ifa->ifa_netmask);
                    for (unsigned char byte : m->sin6_addr.s6_addr)
                        for (int bit = 7; bit >= 0; --bit) prefix += (byte >> bit) & 1;
                }
                entry.v6.push_back(std::string(text) + "/" + std::to_string(prefix));
            }
        }
    }

    std::ostringstream out;
    for (const auto& name : order) {
        const auto& entry = interfaces[name];
        const std::string sys = "/sys/class/net/" + name + "/";
        out << "网络适配器 " << name << ":\n";
        const std::string state = readFirstLine(sys + "operstate");
        out << "   状态 . . . . . . . . : " << (state.empty() ? "未知" : state) << '\n';
        const std::string mac = readFirstLine(sys + "address");
        out << "   物理地址 . . . . . . : " << (mac.empty() ? "无" : mac) << '\n';
        const std::string mtu = readFirstLine(sys + "mtu");
        out << "   MTU  . . . . . . . . : " << (mtu.empty() ? "未知" : mtu) << '\n';
        for (const auto& a : entry.v4) out << "   IPv4 地址  . . . . . : " << a << '\n';
        for (const auto& a : entry.v6) out << "   IPv6 地址  . . . . . : " << a << '\n';
        out << '\n';
    }

    // /proc/net/route holds addresses as little-endian hex; the default route has destination 0.
    std::vector<std::string> gateways;
    {
        std::ifstream in("/proc/net/route");
        std::string line;
        // Skips the line of column headings.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string iface, dest, gw;
            // Only default routes pass; with several of them each gateway is listed with its
            // interface.
            if (!(fields >> iface >> dest >> gw) || dest != "00000000") continue;
            char* end = nullptr;
            const unsigned long value = std::strtoul(gw.c_str(), &end, 16);
            // The whole field must be hexadecimal, otherwise the route is skipped.
            if (end == gw.c_str() || *end != '\0') continue;
            in_addr addr{};
            // Stored without a byte swap: on a little-endian machine 0101A8C0 lies in memory as C0
            // A8 01 01, which prints as 192.168.1.1.
            addr.s_addr = static_cast<in_addr_t>(value);
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &addr, text, sizeof text);
            gateways.push_back(std::string(text) + " (" + iface + ")");
        }
    }
    // With this entry the list is never empty, so the label, printed only for index 0, always
    // appears.
    if (gateways.empty()) gateways.push_back("无");
    for (size_t i = 0; i < gateways.size(); ++i)
        out << (i == 0 ? "默认网关 . . . . . . . : " : "                          ") << gateways[i] << '\n';

    std::vector<std::string> dns;
    {
        std::ifstream in("/etc/resolv.conf");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string key, value;
            // Needs both words on the line and an exact keyword, so comments and other settings
            // drop out; servers keep the order of the file.
            if (fields >> key >> value && key == "nameserver") dns.push_back(value);
        }
    }
    if (dns.empty()) dns.push_back("无");
    for (size_t i = 0; i < dns.size(); ++i)
        out << (i == 0 ? "DNS 服务器 . . . . . . : " : "                          ") << dns[i] << '\n';
    return out.str();
}

}  // namespace tarvo::platform::posix
