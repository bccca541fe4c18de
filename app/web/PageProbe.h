#pragma once
// The game's answers to the page's questions (PageProbe.cpp).

namespace App {

// Called once by the web window loop, so that the probes are linked into the module.
void LinkPageProbe();

}  // namespace App
