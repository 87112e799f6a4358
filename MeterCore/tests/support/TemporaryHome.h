/*
 * Points HOME and XDG_DATA_HOME into a new folder for each test. SetUp() saves the old values as
 * it replaces them, and TearDown() puts them back before deleting the folder. A derived fixture
 * that overrides either must still call it.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryFolder.h"

// A fixture with a fresh HOME and XDG_DATA_HOME under a temporary folder, removed afterwards.
class TemporaryHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = tallyvane::makeTemporaryFolder("tallyvane-test-");
        // Only "home" is created; "data" does not exist when the test begins.
        std::filesystem::create_directories(m_root / "home");
        saveAndSet("HOME", m_root / "home");
        saveAndSet("XDG_DATA_HOME", m_root / "data");
    }
    void TearDown() override
    {
        restore("HOME", m_savedHome);
        restore("XDG_DATA_HOME", m_savedData);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    const std::filesystem::path& root() const { return m_root; }

private:
    void saveAndSet(const char* name, const std::filesystem::path& value)
    {
        // The old value is copied before setenv() can invalidate the pointer. An unset variable is
        // kept as nullopt, apart from an empty one, so restore() knows to unset it.
        const char* old = std::getenv(name);
        (std::string(name) == "HOME" ? m_savedHome : m_savedData)
            = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(name, value.c_str(), 1);
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::filesystem::path m_root;
    std::optional<std::string> m_savedHome;
    std::optional<std::string> m_savedData;
};
