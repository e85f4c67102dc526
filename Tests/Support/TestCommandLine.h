#pragma once
// Test helper: makes the given arguments (after a program name) the process's command line for the
// helper's lifetime; the command line keeps argv, so the words live in the helper. On destruction
// the command line goes back to the program name alone.

#include <string>
#include <vector>

#include "Runtime/Utilities/CommandLine.h"

class TestCommandLine
{
public:
    explicit TestCommandLine(std::vector<std::string> arguments)
    {
        m_Words.push_back("player");
        m_Words.insert(m_Words.end(), arguments.begin(), arguments.end());
        Parse(m_Words, m_Argv);
    }
    ~TestCommandLine()
    {
        static std::vector<std::string> s_NameOnly = {"player"};
        static std::vector<char*> s_NameOnlyArgv;
        Parse(s_NameOnly, s_NameOnlyArgv);
    }
    TestCommandLine(const TestCommandLine&) = delete;
    TestCommandLine& operator=(const TestCommandLine&) = delete;

private:
    static void Parse(std::vector<std::string>& words, std::vector<char*>& argv)
    {
        argv.clear();
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        ParseCommandLine(static_cast<int>(words.size()), argv.data());
    }

    std::vector<std::string> m_Words;
    std::vector<char*> m_Argv;
};
