/*
 * Builds the callbacks through which the lower workspaces get their choices. Each one holds its
 * own copy of a source function, calls it when asked and converts the answer to the type the user
 * interface expects. An unset source yields an empty list or an empty file, not a call to an empty
 * function.
 */
#include "desktop/controller/DesktopChoiceProviders.h"

#include "project/ProjectAssetStore.h"

namespace nolk::desktop
{

std::vector<juce::String> inputChannelPairLabels(int channelCount)
{
    std::vector<juce::String> labels;
    // Steps over the odd channel numbers, counted from 1: five channels give 1, 3 and 5, and 5 has
    // no partner. A count of zero or less gives no labels.
    for (int first = 1; first <= channelCount; first += 2)
        labels.push_back(first + 1 <= channelCount ? juce::String(first) + "/" + juce::String(first + 1)
                                                   : juce::String(first));
    return labels;
}

std::function<std::vector<domain::ExternalPluginInsertState>()>
DesktopChoiceProviders::instrumentPluginChoicesProvider() const
{
    // The source is copied into the callback, so the callback may outlive this struct, but not
    // whatever the source itself refers to.
    return [source = instrumentPlugins] {
        std::vector<domain::ExternalPluginInsertState> choices;
        if (source)
            for (auto& choice : source())
                choices.push_back(std::move(choice.state));
        return choices;
    };
}

ui::PadDetailsComponent::MidiOutputChoicesProvider DesktopChoiceProviders::midiOutputChoicesProvider() const
{
    return [source = midiOutputs] {
        std::vector<ui::PadDetailsComponent::MidiOutputChoice> choices;
        if (source)
            for (const auto& device : source())
                choices.push_back({ device.identifier, device.name });
        return choices;
    };
}

ui::PadDetailsComponent::AudioInputChoicesProvider DesktopChoiceProviders::audioInputChoicesProvider() const
{
    return [source = inputChannelNames] {
        std::vector<ui::PadDetailsComponent::AudioInputChoice> choices;
        int firstChannel = 0;
        // Labels count channels from 1 but firstChannel counts from 0, so "3/4" goes with 2 and a
        // lone "5" with 4.
        for (auto& label : inputChannelPairLabels(source ? source().size() : 0))
        {
            choices.push_back({ firstChannel, std::move(label) });
            firstChannel += 2;
        }
        return choices;
    };
}

std::function<juce::File(const domain::AudioSampleSource&)> DesktopChoiceProviders::audioAssetResolver() const
{
    return [store = assetStore](const domain::AudioSampleSource& sample) {
        // The store is fetched anew for each sample and its pointer is not kept, as another
        // project may be open by the next call. Without a store the answer is an empty File.
        const auto* current = store ? store() : nullptr;
        return current != nullptr ? current->resolveAsset(sample.asset) : juce::File();
    };
}

} // namespace nolk::desktop
