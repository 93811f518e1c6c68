#include "data/odbc/LinkSocket.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace odbc {
namespace {

/// The sockets of this process by inode, each with a descriptor number that named it
/// during the walk. Read from the links in /proc/self/fd, never through the
/// descriptors: any thread of the process may close a descriptor and open another
/// under its number meanwhile, so a number from the listing may name another file by
/// the time it is used (see adopt, which checks the one it keeps).
std::map<ino_t, int> openSockets() {
    std::map<ino_t, int> sockets;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return sockets;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        char path[64];
        char target[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%ld", fd);
        const ssize_t length = ::readlink(path, target, sizeof target - 1);
        if (length <= 0)
            continue; // closed meanwhile
        target[length] = '\0';
        unsigned long long inode = 0;
        if (std::sscanf(target, "socket:[%llu]", &inode) == 1)
            sockets.emplace(static_cast<ino_t>(inode), static_cast<int>(fd));
    }
    ::closedir(dir);
    return sockets;
}

/// The peer port of every TCP socket of the process's network namespace, by inode
/// (from the kernel's tables, without touching a descriptor); nullopt when the tables
/// cannot be read.
std::optional<std::map<ino_t, int>> tcpPeerPorts() {
    std::map<ino_t, int> ports;
    bool readAny = false;
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream in(table);
        if (!in)
            continue;
        readAny = true;
        std::string line;
        std::getline(in, line); // the column titles
        while (std::getline(in, line)) {
            // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long long inode = 0;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >>
                  uid >> timeout >> inode))
                continue;
            const size_t colon = remote.rfind(':');
            if (colon == std::string::npos || inode == 0)
                continue;
            ports[static_cast<ino_t>(inode)] =
                static_cast<int>(std::strtol(remote.c_str() + colon + 1, nullptr, 16));
        }
    }
    if (!readAny)
        return std::nullopt;
    return ports;
}

/// The port of the peer of a connected TCP socket, or -1.
int peerPort(int fd) {
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
        return -1;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return -1;
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
    return -1;
}

/// A descriptor of our own for the socket `inode`, reached through `fd`; -1 when `fd`
/// no longer names that socket.
int duplicateOf(int fd, ino_t inode) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return -1;
    struct stat status {};
    if (::fstat(own, &status) != 0 || status.st_ino != inode) {
        ::close(own);
        return -1;
    }
    return own;
}

} // namespace

LinkSocket::Snapshot LinkSocket::snapshot() {
    Snapshot inodes;
    for (const auto& [inode, fd] : openSockets())
        inodes.insert(inode);
    return inodes;
}

void LinkSocket::adopt(const Snapshot& before, int serverPort) {
    release();
    const std::optional<std::map<ino_t, int>> peers = tcpPeerPorts();
    int found = -1;
    ino_t foundInode = 0;
    for (const auto& [inode, fd] : openSockets()) {
        if (before.count(inode))
            continue;
        int port = -1;
        if (peers) {
            const auto peer = peers->find(inode);
            port = peer == peers->end() ? -1 : peer->second;
        } else if (const int own = duplicateOf(fd, inode); own >= 0) {
            // No kernel tables to read: ask the socket itself, through a descriptor
            // that cannot be closed under us.
            port = peerPort(own);
            ::close(own);
        }
        if (port != serverPort)
            continue;
        if (found >= 0)
            return; // two candidates: which one is the driver's cannot be told
        found = fd;
        foundInode = inode;
    }
    // The login's own socket stays open while its thread adopts it; should the number
    // name another file by now, the duplicate is refused and nothing is held.
    if (found >= 0)
        fd_ = duplicateOf(found, foundInode);
}

void LinkSocket::cut() const {
    const int fd = fd_.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void LinkSocket::release() {
    const int fd = fd_.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

} // namespace odbc
