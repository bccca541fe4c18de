// Function names as g++ and clang spell them come out as the same bare name.

#include <gtest/gtest.h>

#include <string_view>

#include "engine/core/SourceLocation.h"

namespace {

TEST(SourceLocation, PlainFunctionNameIsTheSameOnEveryCompiler) {
    struct Case {
        std::string_view Spelled;
        std::string_view Plain;
    };
    const Case cases[] = {
        {"Engine::Routine {anonymous}::Counter::Tick(std::vector<std::__cxx11::basic_string<char> >&, float)", "Tick"},
        {"Tick", "Tick"},
        {"{anonymous}::Counter::Once() const", "Once"},
        {"virtual void TestBody()::<lambda(std::vector<std::__cxx11::basic_string<char> >&)>", "operator()"},
        {"operator()", "operator()"},
        {"auto Ns::Functor::operator()(int) const", "operator()"},
        {"Engine::Routine Ns::Make<std::pair<int, int> >(int)", "Make<std::pair<int, int> >"},
        {"void f()", "f"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Engine::PlainFunctionName(c.Spelled), c.Plain) << c.Spelled;
    // And the compiler's own spelling of this very function.
    EXPECT_EQ(Engine::PlainFunctionName(Engine::SourceLocation::current().function_name()), "TestBody");
}

}  // namespace
