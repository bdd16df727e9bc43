/*
 * Reads and clears entries of JACK's server registry directly in shared memory. The file is mapped
 * first and refused if its size or header doesn't fit the known layout; pids and names are then
 * copied out of the raw slots. The listing maps it for reading and takes no lock. The sweep maps
 * it for writing and holds JACK's semaphore while it tests and clears slots, so a server starting
 * meanwhile can't have its entry changed under it.
 */
#include "tests/desktop/JackServerRegistry.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nolk::test
{
namespace
{
// The layout jackd2 writes: a 24-byte header (magic, protocol, type, size, header length, entry
// length), then eight server slots of a pid and a 257-byte name, padded to 264 bytes.
constexpr const char* registryPath = "/dev/shm/jack-shm-registry";
constexpr std::uint32_t registryMagic = 0x4a41434b;
constexpr std::size_t headerSize = 24;
constexpr std::size_t serverSlotSize = 264;
constexpr int serverSlots = 8;
constexpr std::size_t headerLengthOffset = 16;
constexpr std::size_t serverNameOffset = 4;
// jackd's registry lock: a System V semaphore under this key, taken with SEM_UNDO.
constexpr key_t registryLockKey = 0x282929;

// Owns the mapping; a null pointer stands for every kind of failure. It can't be copied, since two
// owners would unmap the same memory twice.
class MappedRegistry
{
public:
    explicit MappedRegistry(bool writable)
    {
        const int fd = ::open(registryPath, writable ? O_RDWR : O_RDONLY);
        if (fd < 0)
            return;
        struct stat info {};
        // The file must hold at least 24 + 8 * 264 = 2136 bytes, because touching mapped pages
        // past the end of a file raises SIGBUS.
        if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) >= headerSize + serverSlots * serverSlotSize)
        {
            size = static_cast<std::size_t>(info.st_size);
            void* mapped = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
            if (mapped != MAP_FAILED)
                bytes = static_cast<unsigned char*>(mapped);
        }
        ::close(fd);
        if (bytes != nullptr && !hasKnownLayout())
        {
            ::munmap(bytes, size);
            bytes = nullptr;
        }
    }

    ~MappedRegistry()
    {
        if (bytes != nullptr)
            ::munmap(bytes, size);
    }

    MappedRegistry(const MappedRegistry&) = delete;
    MappedRegistry& operator=(const MappedRegistry&) = delete;

    bool isValid() const noexcept { return bytes != nullptr; }
    // Valid only after isValid() and for an index from 0 to 7; slot 1 starts at byte 24 + 264 =
    // 288.
    unsigned char* slot(int index) const noexcept { return bytes + headerSize + index * serverSlotSize; }

    static pid_t pidIn(const unsigned char* slot)
    {
        pid_t pid = 0;
        std::memcpy(&pid, slot, sizeof(pid));
        return pid;
    }

    static std::string nameIn(const unsigned char* slot)
    {
        const auto* name = reinterpret_cast<const char*>(slot + serverNameOffset);
        // Stops at the slot's end after 260 bytes, so a name without a terminator doesn't run into
        // the next slot.
        return std::string(name, ::strnlen(name, serverSlotSize - serverNameOffset));
    }

private:
    bool hasKnownLayout() const
    {
        std::uint32_t magic = 0;
        std::uint32_t headerLength = 0;
        std::memcpy(&magic, bytes, sizeof(magic));
        std::memcpy(&headerLength, bytes + headerLengthOffset, sizeof(headerLength));
        return magic == registryMagic && headerLength == headerSize + serverSlots * serverSlotSize;
    }

    unsigned char* bytes = nullptr;
    std::size_t size = 0;
};

class RegistryLock
{
public:
    // Without a creation flag this finds an existing semaphore and makes none; if there is none,
    // the lock counts as not taken.
    RegistryLock() : semaphore(::semget(registryLockKey, 0, 0))
    {
        locked = semaphore >= 0 && change(-1);
    }
    ~RegistryLock()
    {
        if (locked)
            change(1);
    }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

    bool isLocked() const noexcept { return locked; }

private:
    bool change(short value) const
    {
        sembuf operation {};
        operation.sem_num = 0;
        operation.sem_op = value;
        // The kernel takes the change back if this process dies while holding the lock, so JACK
        // isn't locked out.
        operation.sem_flg = SEM_UNDO;
        while (::semop(semaphore, &operation, 1) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }

    int semaphore;
    bool locked = false;
};

bool processIsGone(pid_t pid)
{
    // Signal 0 only asks whether the process exists. A refusal for lack of permission means it is
    // alive, so ESRCH alone counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}
} // namespace

int releaseDeadJackTestServers(const std::string& namePrefix)
{
    MappedRegistry registry(true);
    if (!registry.isValid())
        return 0;
    // Declared after the mapping, so it is released before the memory is unmapped.
    const RegistryLock lock;
    if (!lock.isLocked())
        return 0;
    // JACK stores "jack-<uid>:<server name>:".
    const auto ownPrefix = "jack-" + std::to_string(::getuid()) + ":" + namePrefix;
    int released = 0;
    for (int index = 0; index < serverSlots; ++index)
    {
        auto* slot = registry.slot(index);
        const auto pid = MappedRegistry::pidIn(slot);
        // The pid is tested first: 0 marks a free slot, and kill() takes 0 and negative numbers as
        // process groups. The name must begin with the prefix, such as "jack-1000:nolk-test-" for
        // user 1000.
        if (pid <= 0 || MappedRegistry::nameIn(slot).rfind(ownPrefix, 0) != 0 || !processIsGone(pid))
            continue;
        std::memset(slot, 0, serverSlotSize);
        ++released;
    }
    return released;
}

std::optional<std::vector<std::string>> registeredJackServers()
{
    const MappedRegistry registry(false);
    // An unreadable registry gives no value, while a readable one without servers gives an empty
    // list.
    if (!registry.isValid())
        return std::nullopt;
    std::vector<std::string> names;
    for (int index = 0; index < serverSlots; ++index)
        if (MappedRegistry::pidIn(registry.slot(index)) != 0)
            names.push_back(MappedRegistry::nameIn(registry.slot(index)));
    return names;
}

} // namespace nolk::test
