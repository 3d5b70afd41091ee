#pragma once

// Blocking waits of the recorder workers (the retry pauses); tests record them instead.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepMs(int ms) = 0;
};

Sleeper& systemSleeper();
