#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the application and the tests need.
# Does nothing when every package is already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache
    # LLVM's linker links the test binaries several times faster than the default one.
    lld
    # The build compiles with clang, and its sanitizer builds link clang's sanitizer runtimes.
    clang libclang-rt-14-dev
    juce-modules-source
    libasound2-dev libjack-jackd2-dev
    libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev libcurl4-openssl-dev
    libfreetype-dev libfontconfig1-dev libicu-dev
    libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev libxcomposite-dev
    libcpp-httplib-dev libsodium-dev librubberband-dev libavahi-compat-libdnssd-dev lame libmp3lame-dev
    # Decoding of audio files from outside: WAV, AIFF and FLAC through libsndfile, MP3 through
    # libmpg123 (Ogg Vorbis through libvorbisfile, above).
    libsndfile1-dev libmpg123-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool xclip jackd2
    # An end-to-end test whose application never shows its window prints the threads' stacks.
    gdb
    # System-audio capture talks to the desktop sound server through its client library; the
    # tests run a private sound server of their own.
    libpulse-dev pulseaudio
    # A test plays through PipeWire's JACK service: its daemon, tools and JACK library (kept in
    # a folder of its own; the system's libjack stays JACK's).
    pipewire pipewire-bin pipewire-jack
    # fontconfig's default monospaced face, which every text of the desktop UI uses; the
    # screenshots the GUI tests look at are made with it.
    fonts-dejavu-core
    # A CJK face for the fontconfig fallback of characters DejaVu lacks; the text tests draw with it.
    fonts-wqy-microhei
    # Emoji and symbols in names: the framework draws outlines only, so the fallback draws them
    # with Symbola's; the colour emoji face most desktops have is installed too, so that the tests
    # see it passed over.
    fonts-symbola fonts-noto-color-emoji
)

# The MCP tests drive the server with the SDK's own Node client. A Node.js installed some
# other way (which brings its own npm) serves as well as Debian's packages.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    packages+=(nodejs npm)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_prefix=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_prefix=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_prefix[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_prefix[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
