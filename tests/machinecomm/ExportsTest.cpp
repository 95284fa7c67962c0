// The shared library as the main program sees it: exactly the eight plain
// names exported, nothing of its insides, and its messages posted through
// the poster of the program that loaded it.
#include "LinkTestSupport.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace plat {
namespace {

// Names of the defined global symbols in the library's dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    // Reads the whole library file into memory; a missing or unreadable file yields an empty image
    // and so an empty set.
    std::ifstream in(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, image.data(), sizeof eh);
    // Section headers sit in a table at e_shoff, each e_shentsize bytes apart, so header i starts
    // at e_shoff + e_shentsize * i.
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, image.data() + eh.e_shoff + std::size_t{eh.e_shentsize} * i, sizeof sh);
        if (sh.sh_type != SHT_DYNSYM)
            continue;
        // The dynamic symbol table's sh_link holds the index of the section with its name strings.
        Elf64_Shdr strings;
        std::memcpy(&strings, image.data() + eh.e_shoff + std::size_t{eh.e_shentsize} * sh.sh_link,
                    sizeof strings);
        // The entry count is the section size divided by the symbol size, e.g. 240 bytes gives 10
        // symbols.
        for (std::size_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym sym;
            std::memcpy(&sym, image.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
            const int bind = ELF64_ST_BIND(sym.st_info);
            // Undefined symbols are imports and local ones are not visible to the loader, so only
            // defined global and weak ones count.
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK))
                continue;
            // st_name is an offset into the string section, and each name ends at its NUL byte.
            names.insert(image.data() + strings.sh_offset + sym.st_name);
        }
    }
    return names;
}

TEST(VantrelLibrary, ExportsExactlyTheEightFunctionsUnderPlainNames)
{
    const std::set<std::string> expected = {
        "SetMainFramWnd",      "VqStCommThrd", "VqEtCommThrd", "VQ_OnlineOperate",
        "GetWidthAndHigh",     "VQ_TransFileOperate", "GetMsgAnswer", "DelAnswerList"};
    // Comparing whole sets fails both on a missing export and on any extra one.
    EXPECT_EQ(DefinedDynamicSymbols(VANTREL_LIBRARY_PATH), expected);
}

class LoadedVantrel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than at
        // its first call.
        m_lib = ::dlopen(VANTREL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << ::dlerror();
        SetMessagePoster(&poster);
    }
    void TearDown() override
    {
        // The poster is cleared before the library is closed.
        SetMessagePoster(nullptr);
        if (m_lib != nullptr)
            ::dlclose(m_lib);
    }
    template <typename F>
    F* Get(const char* name)
    {
        return reinterpret_cast<F*>(::dlsym(m_lib, name));
    }

    void* m_lib = nullptr;
    RecordingPoster poster;
};

TEST_F(LoadedVantrel, PortErrorReachesTheLoadingProgramsPoster)
{
    auto* setMain = Get<decltype(SetMainFramWnd)>("SetMainFramWnd");
    auto* start = Get<decltype(VqStCommThrd)>("VqStCommThrd");
    auto* end = Get<decltype(VqEtCommThrd)>("VqEtCommThrd");
    ASSERT_TRUE(setMain && start && end);
    ScopedEnv notTty("BRENVIK_COM11", "/dev/null");
    EXPECT_EQ(setMain(kMainWindow, 0), 0u);
    ASSERT_TRUE(start(0, 11));
    // The port error is posted from the link's thread, so the test polls for it.
    EXPECT_TRUE(WaitUntil([&] { return poster.Count(WM_COMM_PORT_ERROR) == 1; }, kPatienceMs));
    end(0);
    // Ending the link adds no second port error.
    EXPECT_EQ(poster.Count(WM_COMM_PORT_ERROR), 1u);
    for (const auto& m : poster.Messages())
        EXPECT_EQ(m.window, kMainWindow);
}

} // namespace
} // namespace plat
