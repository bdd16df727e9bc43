#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// The user's own key for the stem-separation web service. It lives in a file of its own in
// the per-user application folder, readable by the user alone (0600), never in the shared
// settings file; a key an older settings file still holds moves there. Message thread only.
class DesktopStemServiceKeyStore
{
public:
    // Where older builds kept the key in the shared settings file.
    static constexpr const char* legacySettingsKey = "desktop.aiStems.lalalLicenseKey";

    explicit DesktopStemServiceKeyStore(juce::File keyFile);
    // "<application folder>/stem-service.key".
    static juce::File defaultKeyFile();

    // The stored key, trimmed and without line breaks; empty when none is stored.
    juce::String aiStemsLicenseKey() const;
    // Stores the key (an empty key removes the file); false when the file cannot be written.
    bool storeLicenseKey(const juce::String& key) const;
    // Moves a key found in the settings into the key file and removes it from the settings.
    // A settings entry is removed only once the key is safely stored.
    void moveKeyOutOfSettings(juce::PropertySet& settings) const;

    const juce::File& file() const noexcept { return keyFile; }

    // Trimmed, with carriage returns and line feeds removed.
    static juce::String cleanedKey(const juce::String& text);

private:
    juce::File keyFile;
};

} // namespace nolk::desktop
