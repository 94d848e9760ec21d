/*
 * Checks the text of a crash report, and the lookups behind it, without crashing. TinyElf() builds
 * a module image byte by byte; the CrashReport fixture writes it to disk, describes it as mapped
 * memory and fills a CrashContext by hand. Report() then joins map and context through
 * BuildReport(). Load address, section start and symbol are fixed here, so the expected addresses
 * can be worked out on paper. Tests that need no module call CrashReporter directly.
 */
#include "framework/crash/CrashReporter.h"

#include "framework/KivoAppBase.h"
#include "framework/crash/HTTPTransfer.h"
#include "framework/crash/ModuleMap.h"
#include "platform/win32/CrashWindows.h"
#include "tests/framework/crash/HTTPTestServer.h"
#include "tests/support/TestEnv.h"

#include <cstring>
#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// A minimal 64-bit ELF file: one load segment from offset 0 at address 0, a .text section at
// 0x100..0x300 and one function symbol ns::func(int) at 0x120, 0x40 bytes long.
std::string TinyElf() {
    // The size is exact: five section headers of 64 bytes from 0x500 end at 0x640. A sixth needs a
    // longer string, since put() copies without checking bounds.
    std::string file(0x640, '\0');
    auto put = [&](size_t at, const void* data, size_t size) { std::memcpy(&file[at], data, size); };

    Elf64_Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_DYN;
    h.e_machine = EM_X86_64;
    h.e_version = EV_CURRENT;
    h.e_phoff = 64;
    h.e_shoff = 0x500;
    h.e_ehsize = sizeof h;
    h.e_phentsize = sizeof(Elf64_Phdr);
    h.e_phnum = 1;
    h.e_shentsize = sizeof(Elf64_Shdr);
    h.e_shnum = 5;
    h.e_shstrndx = 4;
    put(0, &h, sizeof h);

    Elf64_Phdr p{};
    p.p_type = PT_LOAD;
    p.p_flags = PF_R | PF_X;
    p.p_filesz = p.p_memsz = 0x1000;
    put(64, &p, sizeof p);

    Elf64_Sym syms[2] = {};
    // Offset 1 skips strtab's leading NUL and lands on the mangled name, which the report shows as
    // ns::func(int).
    syms[1].st_name = 1;
    syms[1].st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
    syms[1].st_shndx = 1;
    syms[1].st_value = 0x120;
    syms[1].st_size = 0x40;
    put(0x400, syms, sizeof syms);
    const char strtab[] = "\0_ZN2ns4funcEi";
    put(0x440, strtab, sizeof strtab);
    const char shstrtab[] = "\0.text\0.symtab\0.strtab\0.shstrtab";
    put(0x460, shstrtab, sizeof shstrtab);

    // Entry 0 stays empty, as ELF requires. The first number in the others is the name's offset in
    // shstrtab (1, 7, 15, 23), so changing a name there shifts those after it.
    Elf64_Shdr s[5] = {};
    s[1] = {1, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x100, 0x100, 0x200, 0, 0, 16, 0};
    // Link 3 is the section holding the symbol names; info 1 is the index of the first non-local
    // symbol.
    s[2] = {7, SHT_SYMTAB, 0, 0, 0x400, sizeof syms, 3, 1, 8, sizeof(Elf64_Sym)};
    s[3] = {15, SHT_STRTAB, 0, 0, 0x440, sizeof strtab, 0, 0, 1, 0};
    s[4] = {23, SHT_STRTAB, 0, 0, 0x460, sizeof shstrtab, 0, 0, 1, 0};
    put(0x500, s, sizeof s);
    return file;
}

class CrashReport : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = MakeTestFolder("crash-report");
        mElf = folder + "/tiny.so";
        ASSERT_TRUE(WriteTestFile(mElf, TinyElf()));
        // Laid out like /proc/self/maps. The module's 0x1000 bytes match the load segment, and the
        // stack range covers the stack and frame addresses below.
        mMaps = "7f0000400000-7f0000401000 r-xp 00000000 08:01 1234   " + mElf + "\n" +
                "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0      [stack]\n";
        c.mExceptionCode = 0xC0000005;
        // Offset 0x130 in the module is 0x30 past .text at 0x100, hence 0001:00000030, and 0x10
        // past the symbol at 0x120, hence ns::func(int)+10.
        c.mExceptionAddress = 0x7f0000400130;
        c.mThreadId = 0x1F2E;
        c.mAx = 0x1;
        c.mBx = 0x22;
        c.mCx = 0x333;
        c.mDx = 0x4444;
        c.mSi = 0x7ffc00001000;
        c.mDi = 0;
        c.mIp = 0x7f0000400130;
        c.mSp = 0x7ffc00010000;
        c.mBp = 0x7ffc00010040;
        c.mFlags = 0x10246;
        c.mCs = 0x33;
        c.mSs = 0x2b;
        c.mFs = 0;
        c.mGs = 0;
        c.mFrameCount = 2;
        c.mFrames[0] = {0x7ffc00010050, 0x7f0000400130, {1, 2, 3, 4}};
        c.mFrames[1] = {0x7ffc00010090, 0x7f0000400400, {5, 6, 7, 8}};
        // The chain is a second view of the stack; while the walked frames are usable, the report
        // shows none of it.
        c.mChainCount = 2;
        c.mChain[0] = {0x7ffc00010040, 0x7f0000400130, {}};
        c.mChain[1] = {0x7ffc00010080, 0x7f0000400150, {}};
    }

    // Parses mMaps afresh on every call, so a test can change c and ask again.
    std::string Report(std::string* title = nullptr) {
        ModuleMap modules(mMaps);
        return CrashReporter::BuildReport(c, modules, title);
    }

    std::string mElf, mMaps;
    CrashContext c;
};

TEST_F(CrashReport, LinesAsTheReportGivesThem) {
    std::string title;
    std::string report = Report(&title);
    EXPECT_EQ(report,
              "Exception: Access Violation (code 0xc0000005) at address 7F0000400130 in thread 1F2E\r\n"
              "Module: tiny.so\r\n"
              "Logical Address: 0001:00000030\r\n"
              "\r\n"
              "7FFC00010050 7F0000400130 ns::func(int)+10\r\n"
              "Params: 00000001 00000002 00000003 00000004\r\n"
              "\r\n"
              "7FFC00010090 7F0000400400 0000:00000400 tiny.so\r\n" // past .text and every symbol
              "Params: 00000005 00000006 00000007 00000008\r\n"
              "\r\n"
              "\r\n"
              "EAX:00000001 EBX:00000022 ECX:00000333 EDX:00004444 ESI:7FFC00001000 EDI:00000000\r\n"
              "EIP:7F0000400130 ESP:7FFC00010000  EBP:7FFC00010040\r\n"
              "CS:0033 SS:002B DS:0000 ES:0000 FS:0000 GS:0000\r\n"
              "Flags:00010246\r\n"
              "\r\n");
    EXPECT_EQ(title, "Exception at 0001:00000030");
}

TEST_F(CrashReport, ExceptionLineFollowsTheCode) {
    struct Case {
        uint32_t code;
        const char* line;
    } cases[] = {
        {0xC0000094,
         "Exception: Integer Divide by Zero (code 0xc0000094) at address 7F0000400130 in thread 1F2E\r\n"},
        {0x00000000, "Exception: Wait 0 (code 0x0) at address 7F0000400130 in thread 1F2E\r\n"},
        {0xC000013A, "Exception: Ctrl+C Exit (code 0xc000013a) at address 7F0000400130 in thread 1F2E\r\n"},
        {0x40000015, "Unknown exception: (code 0x40000015) at address 7F0000400130 in thread 1F2E\r\n"},
    };
    for (const Case& k : cases) {
        c.mExceptionCode = k.code;
        std::string report = Report();
        // The cut keeps the line break. Without any '\n', npos + 1 wraps to 0 and the empty string
        // fails the comparison.
        EXPECT_EQ(report.substr(0, report.find('\n') + 1), k.line);
    }
}

TEST_F(CrashReport, StackFallsBackToTheFrameChain) {
    // A call through a null pointer: the unwinder stops at once.
    c.mExceptionAddress = 0;
    c.mFrameCount = 1;
    // A lone walked frame with a zero program counter is not listed; the chain is, with the
    // program counter first and no Params line. 0x7f0000400150 is 0x50 past .text.
    c.mFrames[0] = {0x7ffc00010050, 0, {}};
    c.mChain[0].mPc = 0;
    std::string title;
    std::string report = Report(&title);
    EXPECT_NE(report.find("Module: (none)\r\nLogical Address: 0000:00000000\r\n\r\n"
                          "00000000  7FFC00010040  0000:00000000 \r\n"
                          "7F0000400150  7FFC00010080  0001:00000050 tiny.so\r\n\r\nEAX:"),
              std::string::npos)
        << report;
    EXPECT_EQ(title, "Exception at 0000:00000000");

    // The chain still has two entries, yet with no walked frame and an error set the report gives
    // the error instead.
    c.mFrameCount = 0;
    c.mWalkError = 5;
    EXPECT_NE(Report().find("\r\n\r\nStackWalk failed (error 5)\r\n\r\nEAX:"), std::string::npos);
}

TEST(CrashReporter, SignalsMapToExceptionCodes) {
    // A SIGSEGV becomes a stack overflow when its address lies just below the stack pointer: sp -
    // 8 and sp - 4096 do, 0 and 0x7f0000400000 do not. SEGV_MAPERR and SEGV_ACCERR each occur with
    // both outcomes, so the signal code does not decide it.
    const uint64_t sp = 0x7ffc00010000;
    struct Case {
        int signal, code;
        uint64_t address;
        uint32_t expected;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 0xC0000005},
        {SIGSEGV, SEGV_ACCERR, 0x7f0000400000, 0xC0000005},
        {SIGSEGV, SEGV_MAPERR, sp - 8, 0xC00000FD},    // the push that found no stack
        {SIGSEGV, SEGV_ACCERR, sp - 4096, 0xC00000FD}, // the guard page
        {SIGBUS, BUS_ADRALN, 0, 0x80000002},
        {SIGBUS, BUS_ADRERR, 0, 0xC0000006},
        {SIGILL, ILL_ILLOPN, 0, 0xC000001D},
        {SIGILL, ILL_PRVOPC, 0, 0xC0000096},
        {SIGFPE, FPE_INTDIV, 0, 0xC0000094},
        {SIGFPE, FPE_INTOVF, 0, 0xC0000095},
        {SIGFPE, FPE_FLTDIV, 0, 0xC000008E},
        {SIGFPE, FPE_FLTINV, 0, 0xC0000090},
        {SIGABRT, SI_TKILL, 0, 0x40000015},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(CrashReporter::GetExceptionCode(k.signal, k.code, k.address, sp), k.expected)
            << k.signal << " " << k.code;
    }
    EXPECT_STREQ(CrashReporter::GetExceptionName(0xC0000005), "Access Violation");
    // The code given for SIGABRT has no name; null here goes with the "Unknown exception:" line
    // tested above.
    EXPECT_EQ(CrashReporter::GetExceptionName(0x40000015), nullptr);
}

// The dots follow the argument modulo 10: 3 gives three, 9 gives nine and 10 starts again with
// none.
TEST(CrashReporter, ProgressTextCycles) {
    EXPECT_EQ(CrashReporter::GetProgressText(0), "Please Wait");
    EXPECT_EQ(CrashReporter::GetProgressText(3), "Please Wait . . .");
    EXPECT_EQ(CrashReporter::GetProgressText(9), "Please Wait . . . . . . . . .");
    EXPECT_EQ(CrashReporter::GetProgressText(10), "Please Wait");
}

} // namespace
