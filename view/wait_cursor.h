// The wait cursor for the length of one engine call, shown through the host.
#pragma once

#include "view/view_model.h"

class WaitCursor {
public:
    explicit WaitCursor(ViewHost& host) : host_(host) { host_.setWaitCursor(true); }
    ~WaitCursor() { host_.setWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    ViewHost& host_;
};
