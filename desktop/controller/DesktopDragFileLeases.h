#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::desktop
{

// The WAV files handed to drags out of the window, named after what was dragged. They live in a
// folder of their own inside the user's private temporary folder (both mode 0700, links and
// foreign owners refused), and each is kept for five minutes after it was handed out: a drop
// target may read it late.
class DesktopDragFileLeases
{
public:
    static constexpr double leaseLifetimeMs = 300000.0;
    static constexpr const char* folderName = "Nolk Studio Drag Exports";

    struct Lease
    {
        juce::File file;
        double createdMs = 0.0;
    };

    // The folder "Nolk Studio Drag Exports" in `privateFolder` (by default the user's private
    // temporary folder).
    explicit DesktopDragFileLeases(juce::File privateFolder);
    // The user's private temporary folder.
    static juce::File defaultParentFolder();
    ~DesktopDragFileLeases();

    // Moves a rendered file into the drag folder under a free name made from `label` and keeps
    // a lease on it from `nowMs`; leases due at that time go first. When the folder cannot be
    // used or the move fails, the render itself is leased and handed out: it already lies in
    // the private temporary folder.
    juce::File retain(const juce::File& rendered, const juce::String& label, double nowMs);

    // The drag folder's free "stem.wav", "stem (2).wav", ... holding the render, or the render
    // itself when it could not be moved there.
    juce::File namedExternalAudioDragFile(const juce::File& rendered, const juce::String& label) const;

    // The label trimmed, a final ".wav" dropped, only letters, digits, space and "-_()."
    // kept, at most 80 characters; "Nolk Studio Drag" when nothing is left.
    static juce::String externalAudioDragFileStem(const juce::String& label);

    // Deletes the file of every lease that is 300000 ms old at `nowMs` (of every lease with
    // `force`) and forgets it; the others keep their order.
    void cleanup(double nowMs, bool force);

    const std::vector<Lease>& leases() const noexcept { return current; }
    const juce::File& folder() const noexcept { return dragFolder; }

private:
    bool ensureFolders() const;
    void removeLeaseFile(const juce::File& file) const;

    juce::File parentFolder;
    juce::File dragFolder;
    std::vector<Lease> current;
};

} // namespace nolk::desktop
