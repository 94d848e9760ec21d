/*
 * Resolves addresses of a process to module, section and function. The constructor turns the maps
 * text into mappings; Locate and FindSymbol look up the mapping of an address, convert the address
 * to the one the linker gave it, and search the ELF data of that file. GetElf reads each file once
 * and keeps the outcome, failures included, so the first query for a module is the slow one.
 * ReadSections uses the same ELF reader without a process.
 */
#include "framework/crash/ModuleMap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <fstream>
#include <sstream>

namespace {

// Address and size are link-time values; the name stays mangled until FindSymbol returns it.
struct Symbol {
    uint64_t mAddress = 0;
    uint64_t mSize = 0;
    std::string mName;
};

// Reads bytes [offset, offset + size) of the file; false when they are not all there.
bool ReadAt(std::ifstream& in, uint64_t fileSize, uint64_t offset, uint64_t size, void* out) {
    // Compared by subtraction, because offset + size could wrap around with the values of a
    // damaged file.
    if (offset > fileSize || size > fileSize - offset) return false;
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<bool>(in);
}

std::string Demangle(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 && text ? text : name;
    std::free(text);
    return result;
}

} // namespace

// mValid stays false for a file that could not be read, and ToLinkAddress then refuses the module.
struct ModuleMap::ElfInfo {
    bool mValid = false;
    std::vector<Section> mSections;
    struct Load {
        uint64_t mOffset, mAddress, mFileSize;
    };
    // The loadable segments, which tie file offsets to link-time addresses.
    std::vector<Load> mLoads;
    std::vector<Symbol> mSymbols; // functions, by address
};

namespace {

// Fills sections, loads and (when symbols is set) the function symbols of a 64-bit ELF file.
bool ReadElf(const std::string& path, std::vector<ModuleMap::Section>* sections,
             std::vector<std::pair<uint64_t, std::pair<uint64_t, uint64_t>>>* loads,
             std::vector<Symbol>* symbols) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    uint64_t fileSize = static_cast<uint64_t>(in.tellg());
    Elf64_Ehdr header;
    if (!ReadAt(in, fileSize, 0, sizeof header, &header)) return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return false;

    // loads and symbols may be null, but sections is filled without a check and must not be.
    if (loads && header.e_phentsize == sizeof(Elf64_Phdr)) {
        for (unsigned i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr p;
            if (!ReadAt(in, fileSize, header.e_phoff + uint64_t(i) * sizeof p, sizeof p, &p)) break;
            if (p.p_type == PT_LOAD) loads->push_back({p.p_offset, {p.p_vaddr, p.p_filesz}});
        }
    }

    // Without a usable section table the file still counts as read: its segments are enough to
    // compute link addresses, only sections and symbols stay empty.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0) return true;
    std::vector<Elf64_Shdr> shdrs(header.e_shnum);
    if (!ReadAt(in, fileSize, header.e_shoff, shdrs.size() * sizeof(Elf64_Shdr), shdrs.data())) return true;

    auto readBlock = [&](const Elf64_Shdr& s, std::string* out) {
        // A NOBITS section has no bytes in the file. The 256 MB limit keeps a damaged size field
        // from causing a huge allocation.
        if (s.sh_type == SHT_NOBITS || s.sh_size > (256u << 20)) return false;
        out->resize(s.sh_size);
        return ReadAt(in, fileSize, s.sh_offset, s.sh_size, out->data());
    };
    std::string names;
    if (header.e_shstrndx < shdrs.size()) readBlock(shdrs[header.e_shstrndx], &names);
    auto nameAt = [](const std::string& table, uint64_t at) {
        if (at >= table.size()) return std::string();
        // The length is bounded by the table's end, so a last name without its terminator is not
        // read past it.
        return std::string(table.c_str() + at, strnlen(table.c_str() + at, table.size() - at));
    };

    // Entry 0 is the null section. Skipped sections leave gaps, so mIndex, not the position in the
    // vector, is the section number.
    for (size_t i = 1; i < shdrs.size(); ++i) {
        const Elf64_Shdr& s = shdrs[i];
        // Thread-local sections overlap the sections after them in the address space.
        if (!(s.sh_flags & SHF_ALLOC) || (s.sh_flags & SHF_TLS)) continue;
        sections->push_back({static_cast<int>(i), nameAt(names, s.sh_name), s.sh_addr, s.sh_size});
    }

    if (!symbols) return true;
    // The full symbol table names static functions too; the dynamic one is what is left of
    // a stripped file.
    for (uint32_t wanted : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
        for (const Elf64_Shdr& s : shdrs) {
            if (s.sh_type != wanted || s.sh_entsize != sizeof(Elf64_Sym) || s.sh_link >= shdrs.size())
                continue;
            std::string table, strings;
            if (!readBlock(s, &table) || !readBlock(shdrs[s.sh_link], &strings)) continue;
            size_t count = table.size() / sizeof(Elf64_Sym);
            for (size_t k = 0; k < count; ++k) {
                Elf64_Sym sym;
                // Copied out because the byte buffer is not an array of Elf64_Sym objects.
                std::memcpy(&sym, table.data() + k * sizeof sym, sizeof sym);
                int type = ELF64_ST_TYPE(sym.st_info);
                // Undefined symbols are imports whose code lies in another module.
                if ((type != STT_FUNC && type != STT_GNU_IFUNC) || sym.st_shndx == SHN_UNDEF ||
                    sym.st_value == 0)
                    continue;
                symbols->push_back({sym.st_value, sym.st_size, nameAt(strings, sym.st_name)});
            }
        }
        // One table is enough; the dynamic one would mostly repeat the functions of the full one.
        if (!symbols->empty()) break;
    }
    // The binary search in FindSymbol depends on this order.
    std::sort(symbols->begin(), symbols->end(),
              [](const Symbol& a, const Symbol& b) { return a.mAddress < b.mAddress; });
    return true;
}

} // namespace

ModuleMap::ModuleMap(const std::string& mapsText) {
    std::istringstream lines(mapsText);
    std::string line;
    while (std::getline(lines, line)) {
        // start-end perms offset dev inode path
        Mapping m;
        char* end = nullptr;
        const char* text = line.c_str();
        m.mStart = std::strtoull(text, &end, 16);
        // strtoull stops at the first character that is no hex digit, which has to be the dash
        // between start and end.
        if (*end != '-') continue;
        m.mEnd = std::strtoull(end + 1, &end, 16);
        std::istringstream fields(end);
        std::string perms, offset, device, inode;
        if (!(fields >> perms >> offset >> device >> inode) || m.mEnd <= m.mStart) continue;
        m.mFileOffset = std::strtoull(offset.c_str(), nullptr, 16);
        // The rest of the line is taken whole, so a path with blanks in it survives; the padding
        // before it is cut next.
        std::getline(fields, m.mPath);
        size_t first = m.mPath.find_first_not_of(' ');
        m.mPath = first == std::string::npos ? std::string() : m.mPath.substr(first);
        const std::string deleted = " (deleted)";
        // The kernel adds this mark when the mapped file has been unlinked; it is not part of the
        // path.
        if (m.mPath.size() > deleted.size() &&
            m.mPath.compare(m.mPath.size() - deleted.size(), deleted.size(), deleted) == 0)
            m.mPath.resize(m.mPath.size() - deleted.size());
        // Anonymous memory has no path, and an address in it counts as being in no module.
        if (m.mPath.empty()) continue;
        mMappings.push_back(m);
    }
}

// Defined here, where ElfInfo is complete, as destroying the unique_ptr members requires.
ModuleMap::~ModuleMap() = default;

const ModuleMap::Mapping* ModuleMap::FindMapping(uint64_t address) const {
    for (const Mapping& m : mMappings) {
        if (address >= m.mStart && address < m.mEnd) return &m;
    }
    return nullptr;
}

// Never returns null. The pointer stays good for the life of the ModuleMap, since entries are not
// removed.
ModuleMap::ElfInfo* ModuleMap::GetElf(const std::string& path) {
    auto found = mElfs.find(path);
    if (found != mElfs.end()) return found->second.get();
    auto info = std::make_unique<ElfInfo>();
    std::vector<std::pair<uint64_t, std::pair<uint64_t, uint64_t>>> loads;
    // Names such as [vdso] or [heap] are not files and get an invalid entry. path[0] is there
    // because the constructor drops empty paths.
    if (path[0] == '/') info->mValid = ReadElf(path, &info->mSections, &loads, &info->mSymbols);
    for (auto& l : loads)
        info->mLoads.push_back({l.first, l.second.first, l.second.second});
    ElfInfo* result = info.get();
    mElfs[path] = std::move(info);
    return result;
}

bool ModuleMap::ToLinkAddress(const Mapping& mapping, uint64_t address, uint64_t* link) {
    ElfInfo* elf = GetElf(mapping.mPath);
    if (!elf->mValid) return false;
    // For a mapping at 0x7f0000001000 with file offset 0x1000, the address 0x7f0000001160 is file
    // offset 0x1160. A segment with offset 0x1000 and address 0x2000 then gives link address
    // 0x2160.
    uint64_t fileOffset = address - mapping.mStart + mapping.mFileOffset;
    for (const ElfInfo::Load& load : elf->mLoads) {
        if (fileOffset >= load.mOffset && fileOffset < load.mOffset + load.mFileSize) {
            *link = fileOffset - load.mOffset + load.mAddress;
            return true;
        }
    }
    return false;
}

ModuleMap::Location ModuleMap::Locate(uint64_t address) {
    Location where;
    where.mOffset = address;
    const Mapping* mapping = FindMapping(address);
    if (!mapping) return where;
    where.mPath = mapping->mPath;
    uint64_t link = 0;
    if (!ToLinkAddress(*mapping, address, &link)) {
        // Not a file we can read ([vdso] and the like): the offset in the mapping.
        where.mOffset = address - mapping->mStart;
        return where;
    }
    where.mLinkAddress = link;
    where.mOffset = link;
    // Where two sections touch, the shared boundary goes to the earlier one: with 0x100 bytes at
    // 0x1000 and the next section at 0x1100, the address 0x1100 is offset 0x100 of the first. If
    // no section matches, the offset stays the link address.
    for (const Section& s : GetElf(mapping->mPath)->mSections) {
        // The first section that holds it, its end included.
        if (s.mAddress != 0 && link >= s.mAddress && link <= s.mAddress + s.mSize) {
            where.mSection = s.mIndex;
            where.mOffset = link - s.mAddress;
            break;
        }
    }
    return where;
}

bool ModuleMap::FindSymbol(uint64_t address, std::string* name, uint64_t* displacement, uint64_t lookupBias) {
    const Mapping* mapping = FindMapping(address);
    uint64_t link = 0;
    if (!mapping || !ToLinkAddress(*mapping, address, &link)) return false;
    const std::vector<Symbol>& symbols = GetElf(mapping->mPath)->mSymbols;
    // A call ending a function at 0x1000 of size 0x40 returns to 0x1040, where the next function
    // may begin. With a bias of 1 the probe is 0x103F and finds the caller, while the displacement
    // is still 0x40. The min keeps a small address from wrapping below zero.
    uint64_t probe = link - std::min(link, lookupBias);
    auto it = std::upper_bound(symbols.begin(), symbols.end(), probe,
                               [](uint64_t value, const Symbol& s) { return value < s.mAddress; });
    // The address lies before the first symbol, or there are none.
    if (it == symbols.begin()) return false;
    --it;
    // A sized symbol that ends before the address does not hold it.
    if (it->mSize != 0 && probe >= it->mAddress + it->mSize) return false;
    *name = Demangle(it->mName);
    *displacement = link - it->mAddress;
    return true;
}

std::vector<ModuleMap::Section> ModuleMap::ReadSections(const std::string& path) {
    std::vector<Section> sections;
    if (!ReadElf(path, &sections, nullptr, nullptr)) sections.clear();
    return sections;
}
