/*
 * Removes secrets from raw bytes by collecting the forms each one can take, ordering them by
 * length and replacing them one after another in a string copy. The copy is built with an explicit
 * size, so zero bytes in the content survive. The block is rewritten at the end because the length
 * may have changed.
 */
#include "desktop/shell/DesktopSecretRedaction.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nolk::desktop
{
namespace
{
void replaceAll(std::string& text, const std::string& secret)
{
    const std::string replacement = redactedSecretText;
    // The search resumes behind the inserted text, so a secret such as "red", which occurs in the
    // replacement itself, cannot loop forever.
    for (auto position = text.find(secret); position != std::string::npos;
         position = text.find(secret, position + replacement.size()))
        text.replace(position, secret.size(), replacement);
}
} // namespace

void redactSecrets(juce::MemoryBlock& content, const juce::StringArray& secrets)
{
    std::vector<std::string> forms;
    for (const auto& secret : secrets)
    {
        if (secret.isEmpty())
            continue;
        forms.push_back(secret.toStdString());
        const auto escaped = juce::JSON::escapeString(secret).toStdString();
        // A secret without characters to escape has one form only and is searched once.
        if (escaped != forms.back())
            forms.push_back(escaped);
    }
    if (forms.empty())
        return;

    std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });

    std::string text(static_cast<const char*>(content.getData()), content.getSize());
    for (const auto& form : forms)
        replaceAll(text, form);
    content.replaceAll(text.data(), text.size());
}

} // namespace nolk::desktop
