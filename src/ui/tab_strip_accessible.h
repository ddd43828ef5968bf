#pragma once
// What assistive tools see of a tab strip: a page-tab list with one page tab
// per tab, named by its caption, the chosen one selected, each one chosen by
// its press action.

namespace zh {

// Makes Qt describe every TabStrip so; once is enough, more does no harm.
void InstallTabStripAccessibility();

}  // namespace zh
