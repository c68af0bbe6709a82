// A fresh folder per test, used as the profile directory, plus helpers to
// look at files byte for byte.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

class TestFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return folder + name; }

    std::string folder;  // ends in '/'
};

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);

// The plain text of an enciphered file, each line followed by CR LF.
std::string decipheredText(const std::string& path);
// Writes plain lines enciphered, as the program stores them.
void writeEnciphered(const std::string& path, const std::vector<std::string>& plainLines);
