/*
 * Reads a file's ELF identification, header and program headers in turn and returns the first
 * mismatch as an Error, without mapping the file or running its code. Each step rests on the one
 * before: class and byte order must match the host's before the header can be read into the host's
 * own structures, and the program header table must fit in the file before its entries are read.
 * The host's side of these comparisons is fixed at compile time.
 */
#include "plugins/elf_check.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/fd_io.h"

namespace ams {

namespace {

#if UINTPTR_MAX == 0xffffffffu
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
constexpr unsigned char kHostClass = ELFCLASS32;
#else
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
constexpr unsigned char kHostClass = ELFCLASS64;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kHostData = ELFDATA2LSB;
#else
constexpr unsigned char kHostData = ELFDATA2MSB;
#endif

#if defined(__x86_64__)
constexpr int kHostMachine = EM_X86_64;
#elif defined(__i386__)
constexpr int kHostMachine = EM_386;
#elif defined(__aarch64__)
constexpr int kHostMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr int kHostMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kHostMachine = EM_RISCV;
#else
constexpr int kHostMachine = -1; // not checked
#endif

std::string machine_name(int m)
{
    switch (m) {
    case EM_X86_64:
        return "x86-64";
    case EM_386:
        return "i386";
    case EM_AARCH64:
        return "AArch64";
    case EM_ARM:
        return "ARM";
    case EM_RISCV:
        return "RISC-V";
    }
    return "machine " + std::to_string(m);
}

std::string bits(unsigned char elf_class) { return elf_class == ELFCLASS32 ? "32-bit" : "64-bit"; }

// Owns the descriptor for the length of one check, so each early return in check_elf_file closes
// it. Copying is disabled because two owners would close the same descriptor twice.
class File {
public:
    explicit File(const std::string &path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool ok() const { return fd_ >= 0; }
    bool size(uint64_t &out) const
    {
        struct stat st;
        if (fstat(fd_, &st) != 0)
            return false;
        out = static_cast<uint64_t>(st.st_size);
        return true;
    }
    bool read_at(void *buf, size_t n, uint64_t offset) const { return read_all_at(fd_, buf, n, offset); }

private:
    int fd_;
};

// end <= size without the sum wrapping around.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

} // namespace

Status check_elf_file(const std::string &path)
{
    File f(path);
    uint64_t size = 0;
    // open and fstat both set errno, and || stops at the first failure, so the text describes the
    // call that failed.
    if (!f.ok() || !f.size(size))
        return Error{"cannot open it: " + std::string(std::strerror(errno))};

    // The identification bytes have the same layout in 32-bit and 64-bit files, so they can be
    // read before the class is known.
    unsigned char ident[EI_NIDENT] = {};
    if (size < EI_NIDENT || !f.read_at(ident, EI_NIDENT, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return Error{"not an ELF shared library (no ELF header)"};
    if (ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64)
        return Error{"malformed ELF header (class " + std::to_string(ident[EI_CLASS]) + ")"};
    if (ident[EI_CLASS] != kHostClass)
        return Error{"a " + bits(ident[EI_CLASS]) + " library; this ams-host is " + bits(kHostClass)};
    if (ident[EI_DATA] != kHostData)
        return Error{std::string("a ") + (ident[EI_DATA] == ELFDATA2MSB ? "big" : "little") +
                     "-endian library; this ams-host is " + (kHostData == ELFDATA2MSB ? "big" : "little") + "-endian"};

    Ehdr eh;
    // A file of 40 bytes, for example, has a full identification and passes the checks above, but
    // is shorter than the header of either class and stops here.
    if (size < sizeof eh || !f.read_at(&eh, sizeof eh, 0))
        return Error{"truncated: the file (" + std::to_string(size) + " bytes) ends inside its ELF header"};
    if (eh.e_type != ET_DYN)
        return Error{eh.e_type == ET_EXEC ? "an executable, not a shared library"
                                          : "not a shared library (ELF type " + std::to_string(eh.e_type) + ")"};
    // On a machine missing from the list above kHostMachine is -1, which skips this comparison
    // instead of refusing every library.
    if (kHostMachine >= 0 && eh.e_machine != kHostMachine)
        return Error{"built for " + machine_name(eh.e_machine) + "; this ams-host runs on " +
                     machine_name(kHostMachine)};
    if (eh.e_phnum == 0)
        return Error{"no program headers"};
    if (eh.e_phentsize != sizeof(Phdr))
        return Error{"malformed ELF header (program header size " + std::to_string(eh.e_phentsize) + ")"};
    // e_phnum is a 16-bit field, so the product cannot overflow and the vector below stays small:
    // at most 65535 entries of 56 bytes on a 64-bit host, under 4 MB.
    const uint64_t table = static_cast<uint64_t>(eh.e_phnum) * sizeof(Phdr);
    // The offset comes from the file and can be any value. With size 1000, offset 900 and length
    // 200, inside() compares 200 with 1000 - 900 = 100 and refuses, with no sum that could wrap.
    if (!inside(eh.e_phoff, table, size))
        return Error{"truncated: the program headers end past the end of the file (" + std::to_string(size) +
                     " bytes)"};

    std::vector<Phdr> ph(eh.e_phnum);
    if (!f.read_at(ph.data(), static_cast<size_t>(table), eh.e_phoff))
        return Error{"cannot read its program headers"};
    int loads = 0;
    for (size_t i = 0; i < ph.size(); ++i) {
        const Phdr &p = ph[i];
        if (p.p_type != PT_LOAD && p.p_type != PT_DYNAMIC)
            continue;
        // Only PT_LOAD entries advance the count, so the number in a message is the position among
        // the loadable segments, not the index in the table.
        const std::string what =
            p.p_type == PT_LOAD ? "loadable segment " + std::to_string(++loads) : std::string("the dynamic section");
        // The opposite case is normal: memory beyond the file's bytes is zero-filled, as for .bss.
        if (p.p_filesz > p.p_memsz)
            return Error{"malformed program header: " + what + " is larger in the file than in memory"};
        if (!inside(p.p_offset, p.p_filesz, size))
            return Error{"truncated: " + what + " ends past the end of the file (" +
                         std::to_string(static_cast<uint64_t>(p.p_filesz)) + " bytes from offset " +
                         std::to_string(static_cast<uint64_t>(p.p_offset)) + "; the file has " + std::to_string(size) +
                         ")"};
    }
    // A table holding nothing but a dynamic section gets through the loop, yet leaves nothing to
    // map.
    if (loads == 0)
        return Error{"no loadable segment"};
    return ok_status();
}

} // namespace ams
