/*
 * Walks the dynamic relocations of a loaded plug-in and overwrites the slots that refer to a host
 * service with the address of this host's definition. bind_host_services finds the symbol, string
 * and relocation tables through the library's link map, looks symbol names up in kServices and
 * hands slots that differ to write_slot, which lifts the write protection where the loader has set
 * it. On machines other than x86-64 nothing is rewritten and the call succeeds.
 */
#include "plugins/host_binding.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ams_host_services.h"

namespace ams {

namespace {

struct Service {
    const char *name;
    void *address;
};

template <class Fn>
void *address_of(Fn *fn)
{
    return reinterpret_cast<void *>(fn);
}

// What ams_host_services.h declares. Taken from inside the host, these are
// its own definitions (the Python module links with -Bsymbolic-functions).
const Service kServices[] = {
    {"index_objet_courant", address_of(&index_objet_courant)},
    {"vhdl_update_fas_envir", address_of(&vhdl_update_fas_envir)},
    {"IS_AC_MODE", address_of(&IS_AC_MODE)},
    {"Set_Deriv", address_of(&Set_Deriv)},
    {"fdr_reserve_mat_loc", address_of(&fdr_reserve_mat_loc)},
    {"sim_update_qexplt", address_of(&sim_update_qexplt)},
    {"vams_calloc", address_of(&vams_calloc)},
    {"add_endComputed", address_of(&add_endComputed)},
    {"VPin", address_of(&VPin)},
    {"VPin_Complex", address_of(&VPin_Complex)},
    {"Set_Ipin_Real", address_of(&Set_Ipin_Real)},
    {"Set_Ipin_Complex", address_of(&Set_Ipin_Complex)},
    {"fas_add_mat_term_index", address_of(&fas_add_mat_term_index)},
    {"fas_add_mat_term_index_cmplx", address_of(&fas_add_mat_term_index_cmplx)},
    {"ac_gcc_error_message", address_of(&ac_gcc_error_message)},
    {"cbrt", address_of(static_cast<double (*)(double) noexcept>(&::cbrt))},
    {"get_fnz_ac_deriv", address_of(&get_fnz_ac_deriv)},
};

// Null means that the name is no host service, and the caller then leaves the reference as the
// loader bound it.
const void *service(const char *name)
{
    for (const Service &s : kServices)
        if (std::strcmp(s.name, name) == 0)
            return s.address;
    return nullptr;
}

#if defined(__x86_64__)

// The library's read-only-after-relocation range, where its GOT lies.
struct Relro {
    const link_map *map;
    uintptr_t begin = 0, end = 0;
};

// Callback of dl_iterate_phdr: 0 goes on to the next object, 1 ends the walk. The library is
// recognised by load address and name together. If it has no PT_GNU_RELRO header, begin and end
// stay 0 and write_slot treats its slots as writable.
int find_relro(dl_phdr_info *info, size_t, void *data)
{
    auto *r = static_cast<Relro *>(data);
    const char *name = info->dlpi_name ? info->dlpi_name : "";
    if (info->dlpi_addr != r->map->l_addr || std::strcmp(name, r->map->l_name ? r->map->l_name : "") != 0)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_GNU_RELRO) {
            r->begin = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
            r->end = r->begin + info->dlpi_phdr[i].p_memsz;
        }
    return 1;
}

// Slots outside the range are ordinary writable data. Inside it the loader has made the pages
// read-only after relocating, and a plain store would fault.
Status write_slot(uintptr_t *slot, uintptr_t value, const Relro &relro, const char *name)
{
    const auto at = reinterpret_cast<uintptr_t>(slot);
    if (at < relro.begin || at >= relro.end) {
        *slot = value;
        return ok_status();
    }
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // mprotect needs a page-aligned address, so the slot's is rounded down: with 4096-byte pages,
    // 0x5678 becomes 0x5000.
    void *first = reinterpret_cast<void *>(at & ~(page - 1));
    if (mprotect(first, page, PROT_READ | PROT_WRITE) != 0)
        return Error{std::string("cannot point the plug-in's ") + name + " at the host's"};
    *slot = value;
    mprotect(first, page, PROT_READ);
    return ok_status();
}

#endif

} // namespace

Status bind_host_services(void *handle)
{
#if defined(__x86_64__)
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld)
        return Error{"cannot tell where the library was loaded"};
    // What the loader added to the file's addresses. With base 0x7f0000000000, in_memory turns an
    // unrelocated 0x3c8 into 0x7f00000003c8 and returns 0x7f00000003c8 unchanged.
    const ElfW(Addr) base = map->l_addr;
    // The loader may have relocated these addresses in place, or not.
    auto in_memory = [base](ElfW(Addr) a) { return a < base ? a + base : a; };
    const ElfW(Sym) *symbols = nullptr;
    const char *names = nullptr;
    // Entry 0 is the general relocation table, entry 1 the one for the PLT. The sizes are in bytes
    // and are divided by the entry size below.
    const ElfW(Rela) * tables[2] = {nullptr, nullptr};
    size_t sizes[2] = {0, 0};
    bool plt_rela = true;
    // The loop only gathers: a table's address and its size come as separate entries, so neither
    // is used until all have been seen.
    for (const ElfW(Dyn) *d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB:
            symbols = reinterpret_cast<const ElfW(Sym) *>(in_memory(d->d_un.d_ptr));
            break;
        case DT_STRTAB:
            names = reinterpret_cast<const char *>(in_memory(d->d_un.d_ptr));
            break;
        case DT_RELA:
            tables[0] = reinterpret_cast<const ElfW(Rela) *>(in_memory(d->d_un.d_ptr));
            break;
        case DT_RELASZ:
            sizes[0] = d->d_un.d_val;
            break;
        case DT_JMPREL:
            tables[1] = reinterpret_cast<const ElfW(Rela) *>(in_memory(d->d_un.d_ptr));
            break;
        case DT_PLTRELSZ:
            sizes[1] = d->d_un.d_val;
            break;
        case DT_PLTREL:
            plt_rela = d->d_un.d_val == DT_RELA;
            break;
        default:
            break;
        }
    }
    // Without symbols or names no relocation can be matched to a service, which counts as nothing
    // to bind, not as an error.
    if (!symbols || !names)
        return ok_status();
    // Entries of the other format, Rel, have no addend and a different size, so the table cannot
    // be walked as Rela.
    if (!plt_rela)
        tables[1] = nullptr;
    Relro relro{map};
    dl_iterate_phdr(find_relro, &relro);
    for (int t = 0; t < 2; ++t) {
        if (!tables[t])
            continue;
        for (size_t i = 0; i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela) &r = tables[t][i];
            const auto type = ELF64_R_TYPE(r.r_info);
            // These three kinds store a symbol's address as a full 8-byte word, the width
            // write_slot stores.
            if (type != R_X86_64_GLOB_DAT && type != R_X86_64_JUMP_SLOT && type != R_X86_64_64)
                continue;
            const char *name = names + symbols[ELF64_R_SYM(r.r_info)].st_name;
            const void *own = service(name);
            if (!own)
                continue;
            auto *slot = reinterpret_cast<uintptr_t *>(base + r.r_offset);
            // Only R_X86_64_64 adds its addend, as for a data pointer set to a symbol plus an
            // offset; the other two kinds hold the bare address.
            const uintptr_t wanted =
                reinterpret_cast<uintptr_t>(own) + (type == R_X86_64_64 ? static_cast<uintptr_t>(r.r_addend) : 0);
            // A failure ends the walk at once; slots rewritten before it keep the host's
            // addresses.
            if (*slot != wanted)
                if (Status s = write_slot(slot, wanted, relro, name); !s)
                    return s;
        }
    }
#else
    (void)handle;
#endif
    return ok_status();
}

} // namespace ams
