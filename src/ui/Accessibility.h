// What the window tells a screen reader beyond Qt's own accessibility: combo boxes named by their
// meaning (their value stays their value) and pictures that are mere decoration left out.
#pragma once

class QWidget;

namespace geolark {

// Installs the program's accessibility interfaces (once; later calls do nothing). Call it before
// the first widget is asked for its interface.
void InstallAccessibility();

// A picture that only decorates: a screen reader passes over it.
void MarkDecorative(QWidget* widget);

}  // namespace geolark
