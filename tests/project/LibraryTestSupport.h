#pragma once

#include "domain/ProjectModel.h"
#include "project/PackageFileSystem.h"
#include "project/ProjectLibraryService.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::project::test
{

// A file system that acts on the disk but lets a test fail, or interrupt, a chosen step.
// Moves are counted from 1 across the instance's life, and so are all steps together.
class ScriptedFileSystem : public PackageFileSystem
{
public:
    struct Step
    {
        int number { 0 };
        std::string kind; // "exchange", "move", "moveReplacing", "write", "copy" or "remove"
        juce::File from;  // the entry acted on (the source of a move or copy)
        juce::File to;    // the destination of a move, exchange or copy
    };

    // Called before every step acts, with its number counted from 1.
    std::function<void(const Step&)> atStep;
    bool exchangeSupported { true };
    // Called before a move with its number; return false to make it fail without moving.
    std::function<bool(int number, const juce::File& from, const juce::File& to)> beforeMove;
    // Called after a successful exchange (for instance to stop the process there).
    std::function<void()> afterExchange;
    std::function<bool(const juce::File& file)> refuseWrite;
    std::function<bool(const juce::File& source)> refuseCopy;
    // The errno a refused write or copy leaves, as the real step leaves it (0: none).
    int refusalError { 0 };
    // What every volume reports as free; unset, the real figure.
    std::optional<std::int64_t> reportedFreeBytes;
    std::function<bool(const juce::File& from, const juce::File& to)> refuseReplacingMove;

    mutable int steps { 0 };
    mutable int moves { 0 };
    mutable int exchanges { 0 };
    mutable int removals { 0 };
    mutable std::vector<std::pair<juce::File, juce::File>> replacingMoves;

    ExchangeOutcome exchange(const juce::File& first, const juce::File& second) const override;
    bool move(const juce::File& from, const juce::File& to) const override;
    bool moveReplacing(const juce::File& from, const juce::File& to) const override;
    bool writeFile(const juce::File& file, const std::string& bytes) const override;
    bool copyFile(const juce::File& source, const juce::File& destination) const override;
    bool removeTree(const juce::File& folder) const override;
    std::int64_t freeBytesOnVolume(const juce::File& location) const override;

private:
    void step(const char* kind, const juce::File& from, const juce::File& to = {}) const;
};

// Every regular file below a folder by its relative path, with its bytes, and every folder
// as a path ending in '/'. Two equal snapshots mean byte-identical trees.
std::map<std::string, std::string> snapshotTree(const juce::File& folder);

// The names of the entries directly in a folder, sorted.
std::vector<std::string> entryNames(const juce::File& folder);

bool writeBytes(const juce::File& file, const std::string& bytes);

// True when `text` is lower-case hexadecimal digits (at least one) without leading zeros.
bool isLowerCaseHex(const std::string& text);

// Makes a symbolic link at `link` that points to `target` (which need not exist).
bool makeLink(const juce::File& link, const juce::File& target);
std::string readBytes(const juce::File& file);

// A four-group project named `name` whose first pad plays "assets/<assetFile>" (none when
// empty).
domain::ProjectModel projectNamed(const std::string& name, const std::string& assetFile = {});

// The project's stored text, for comparing projects whole.
std::string projectText(const domain::ProjectModel& project);

// A library, an operations folder and a staging root in one temporary folder, and a service
// that uses them.
class LibraryFixture : public testing::Test
{
protected:
    LibraryFixture();

    ProjectLibraryService service() const;
    ProjectLibraryService serviceWith(std::shared_ptr<const PackageFileSystem> fileSystem) const;
    ProjectLibraryService serviceWith(PortableArchiveLimits limits) const;
    ProjectLibraryService serviceWith(ForeignProjectImporters importers) const;

    juce::File library() const { return temporary.file("library"); }
    juce::File operations() const { return temporary.file("operations"); }
    juce::File stagingRoot() const { return temporary.file("operations/session-1"); }
    juce::File outside() const { return temporary.file("outside"); }
    juce::File packageNamed(const juce::String& name) const { return library().getChildFile(name + ".nolkstudio"); }

    // Saves `project` as <library>/<name>.nolkstudio and expects success.
    juce::File savedPackage(const std::string& name, const std::string& assetFile = {});

    ProjectLibraryOptions options() const;

    // What the operations folder holds besides the staging root: work folders left behind.
    std::vector<std::string> leftWorkFolders() const;

    nolk::test::TemporaryFolder temporary;
};

} // namespace nolk::project::test
