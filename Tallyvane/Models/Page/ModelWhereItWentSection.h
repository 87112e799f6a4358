#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Tallyvane/Models/Page/ModelPageContext.h"
#include "Tallyvane/Models/Page/SectionColumn.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"

namespace tallyvane {

class DefaultsStore;

// The "Where it went" section of the Codex and Claude pages: the grant prompt, the reading state,
// the store's message, or the tables and token mix of the tool's ledger. The open project rows
// belong to the caller, so they survive the page's redraws.
namespace ModelWhereItWentSection {

// What the section reads from the local usage store and the defaults at a redraw.
struct Reading {
    bool granted = false;
    bool scanning = false;
    std::optional<std::string> message;
    std::string folder; // the granted folder, else the tool's usual one
    std::string home; // shown as "~"
    // What the last scan could not read and skipped.
    std::size_t unreadableFiles = 0;
    std::size_t unreadableFolders = 0;
    std::shared_ptr<const LocalUsageHourIndex> index;
    std::string tab = "projects";
    int days = 7;

    static Reading of(LocalUsageTool tool, const LocalUsageStore& local, const DefaultsStore& defaults);
};

struct Inputs {
    LocalUsageTool tool;
    Reading reading;
    const ModelInsights& insights;
    const ModelPageContext& context;
    // The tab and period pickers write here.
    DefaultsStore& defaults;
    std::set<std::string>& expanded;
    // Rebuilds the page after a row opened or closed.
    std::function<void()> redraw;
    // The store's folder choice for the tool, asking with the settings' folder dialog (hidden
    // folders listed).
    std::function<void(const LocalUsageStore::FolderQuestion&)> chooseFolder;
};

// "Reading ~/.codex/sessions", the home shown as "~" only where it is the folder's own prefix, and
// what the last scan could not read: " · 1 file could not be read".
std::string readingLine(const Reading& reading);

// The section, kept across redraws while everything it shows is unchanged. It keeps copies of the
// inputs' references: build and refresh it while they live.
SectionColumn::Section section(const Inputs& inputs);

} // namespace ModelWhereItWentSection

} // namespace tallyvane
