// The headless backend: virtual clock, scripted input, trace.
