#pragma once

// What the BROWSER page's drops left in a saved package, read back the way the application loads
// it: the source of a pad, the audio tracks, the song's audio clips and the sample files the
// package holds.
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>

namespace nolk::test
{

struct SavedBrowserDrops
{
    domain::ProjectModel model;
    int audioClipCount = 0;
    juce::File package;

    // Nothing when the package or its song cannot be read.
    static std::optional<SavedBrowserDrops> read(const juce::File& package)
    {
        const project::ProjectLibraryService service;
        auto loaded = service.loadPackage(package);
        if (!loaded.ok)
            return std::nullopt;
        auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
        runtime::EngineSessionSequencer sequencer { *engine };
        if (!sequencer.loadSequencerStateJson(loaded.document.model().sequencerStateJson()))
            return std::nullopt;
        return SavedBrowserDrops { loaded.document.model(), engine->getSequencerArrangement().getAudioClipCount(),
                                   package };
    }

    const domain::PadSource* padSource(const std::string& padTrackId) const
    {
        for (const auto& group : model.groups())
            for (const auto& pad : group.padTracks())
                if (pad.id().value() == padTrackId)
                    return &pad.source();
        return nullptr;
    }

    // The pad plays a sample whose file the package holds.
    bool padHoldsSampleInPackage(const std::string& padTrackId) const
    {
        const auto* source = padSource(padTrackId);
        if (source == nullptr || source->kind != domain::PadSourceKind::audioSample || !source->audioSample)
            return false;
        const auto& asset = source->audioSample->asset;
        return !asset.assetId.empty() && !asset.packageRelativeAssetPath.empty()
               && package.getChildFile(asset.packageRelativeAssetPath).existsAsFile();
    }

    // The pad plays the plug-in `name`; its note, none when it does not.
    std::optional<int> padInstrumentNote(const std::string& padTrackId, const std::string& name) const
    {
        const auto* source = padSource(padTrackId);
        if (source == nullptr || source->kind != domain::PadSourceKind::instrumentPlugin || !source->instrumentPlugin
            || source->instrumentPlugin->name != name)
            return std::nullopt;
        return source->instrumentPlugin->padNoteMidi;
    }

    int wavFilesInPackage() const
    {
        int count = 0;
        for (const auto& entry : juce::RangedDirectoryIterator(package, true, "*.wav", juce::File::findFiles))
            count += entry.getFile().existsAsFile() ? 1 : 0;
        return count;
    }
};

} // namespace nolk::test
