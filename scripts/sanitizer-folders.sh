# The test folders each sanitizer tree builds and runs; read by the test command and by the
# sanitizer trees' build.

# Address and undefined-behaviour sanitizers over the model, sequencer, audio, persistence and session
# code, the phone link, which reads what a peer on the network sends, the MCP endpoint, which reads
# what local clients send, the UI kit's readers of settings texts, and the desktop's parts driven
# inside the test process (its end-to-end binaries, which start the application, are not built here).
asan_folders=(domain sequencer audio project runtime link ui mcp desktop)

# Thread sanitizer over the lock-free code shared with the audio thread, the system-audio capture
# thread and the song export's render thread, over the phone link's cancel, which races the
# transfer client's thread, and over the MCP server's hand-over of tool calls between its worker
# threads and the message thread.
tsan_folders=(sequencer_realtime audio_realtime runtime_realtime desktop_realtime link_realtime mcp)
