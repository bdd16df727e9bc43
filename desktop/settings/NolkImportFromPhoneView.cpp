/*
 * Turns one server state into the texts the panel shows, and keeps nothing between calls.
 * describeImportFromPhoneView fills a fresh view from top to bottom: the code, the two cards, the
 * labelled lines in display order, then a single message. A blank state string becomes a fallback
 * word, an empty value or no line, depending on the field. valueOf and shows search the finished
 * lines by label.
 */
#include "desktop/settings/NolkImportFromPhoneView.h"

namespace nolk::desktop
{

namespace
{
// The bytes are read as UTF-8, because juce::String's constructor from a plain char pointer
// expects ASCII and would garble an accented project name.
juce::String text(const std::string& value)
{
    return juce::String::fromUTF8(value.c_str());
}

// The fallback does go through that plain constructor, so it has to stay ASCII.
juce::String orFallback(const std::string& value, const char* fallback)
{
    return value.empty() ? juce::String(fallback) : text(value);
}

// std::uint64_t and juce::uint64 can be distinct types of the same width; the cast names one
// String constructor, so the call is not ambiguous.
juce::String decimal(std::uint64_t value)
{
    return juce::String(static_cast<juce::uint64>(value));
}

// The advertiser's hint for the user: a failed registration with the system's discovery
// service (an error code of its layer) said in words.
juce::String discoveryHintText(const std::string& hint)
{
    if (text(hint).startsWith("DNSServiceRegister failed"))
        return "Phones cannot find this computer: the system's discovery service (Avahi) is not running. Choose "
               "MANUAL and type the IP and port shown there into the app.";
    return text(hint);
}
} // namespace

juce::String NolkImportFromPhoneView::valueOf(const juce::String& label) const
{
    for (const auto& line : lines)
        if (line.label == label)
            return line.value;
    // A line shown with a blank value, such as SERVER without a status, gives the same result;
    // shows() tells the two apart.
    return {};
}

bool NolkImportFromPhoneView::shows(const juce::String& label) const
{
    for (const auto& line : lines)
        if (line.label == label)
            return true;
    return false;
}

juce::String phoneImportProgressText(std::uint64_t received, std::uint64_t total)
{
    // Keeps the division below away from zero, so the text is "-" even when bytes have already
    // arrived.
    if (total == 0)
        return "-";
    // Worked in double, since integer division would give 0 until the end: 512 of 2048 reads "512
    // / 2048 bytes  25.0%". The percentage is not capped at 100.
    const double percent = static_cast<double>(received) / static_cast<double>(total) * 100.0;
    return decimal(received) + " / " + decimal(total) + " bytes  " + juce::String(percent, 1) + "%";
}

NolkImportFromPhoneView describeImportFromPhoneView(const link::NolkProjectTransferServerState& state,
                                                    bool manualView)
{
    NolkImportFromPhoneView view;
    view.code = orFallback(state.pairingCode, "EXPIRED");
    if (manualView)
    {
        view.codeHint = "Type this code in the app.";
        view.leftCard = { "DESKTOP IP", orFallback(state.host, "-") };
        view.rightCard = { "PORT", state.port > 0 ? juce::String(state.port) : juce::String("-") };
    }
    else
    {
        view.codeHint = "Enter this code in the app after choosing this desktop.";
        view.leftCard = { "AUTO DISCOVERY", orFallback(state.discoveryText, "Discovery idle") };
        view.rightCard = { "SERVICE", orFallback(state.serviceName, "-") };
    }

    auto& lines = view.lines;
    lines.push_back({ "SERVER", text(state.statusText) });
    lines.push_back({ "SECURE", orFallback(state.secureText, "Secure server ready") });
    lines.push_back({ "PROTO", phoneImportProtocolText });
    lines.push_back({ "CONNECTION", text(state.connectionText) });
    if (!manualView)
        lines.push_back({ "DEVICE", orFallback(state.peerDeviceName, "-") });

    lines.push_back({ "PROGRESS", phoneImportProgressText(state.bytesReceived, state.totalBytes) });
    // An offset of 0 is still shown when a resume is available.
    if (state.resumeOffset != 0 || state.resumeAvailable)
        lines.push_back({ "COMMITTED", decimal(state.resumeOffset) });
    // Index 0 counts as a value and gets its line; a negative index means there is none.
    if (state.resumeChunkIndex >= 0)
        lines.push_back({ "LAST ACK", juce::String(state.resumeChunkIndex) });
    if (!state.resumeText.empty())
        lines.push_back({ "RESUME", text(state.resumeText) });
    if (!state.resumeExpiresAt.empty())
        lines.push_back({ "EXPIRES", text(state.resumeExpiresAt) });
    // The project name decides for the whole group: without it neither TRANSFER nor FILES appears,
    // even if their values are set.
    if (!state.manifest.projectName.empty())
    {
        lines.push_back({ "PROJECT", text(state.manifest.projectName), true });
        if (!state.transferId.empty())
            lines.push_back({ "TRANSFER", text(state.transferId).substring(0, 12) });
        lines.push_back({ "FILES", state.manifest.fileCount > 0 ? juce::String(state.manifest.fileCount)
                                                                 : juce::String("-") });
    }

    // There is room for one message, so lastMessage hides a discovery hint. The hint leaves
    // messageIsError false.
    if (!state.lastMessage.empty())
    {
        view.message = text(state.lastMessage);
        view.messageIsError = true;
    }
    else if (!state.discoveryHint.empty())
    {
        view.message = discoveryHintText(state.discoveryHint);
    }
    return view;
}

} // namespace nolk::desktop
