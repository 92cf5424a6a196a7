// Answering the conversion's progress window from inside its loop, as
// when_modal answers other modal windows (which leave it alone).
#pragma once

#include <QWidget>

#include <functional>

void when_progress_window(std::function<void(QWidget*)> handler, int timeout_ms = 30000);
