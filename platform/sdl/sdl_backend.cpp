// The SDL backend: window, pointer, events, speaker, console.
