/*
 * Runs the binocularScene viewer: init restores the saved state, forces stereo on and opens the
 * help, draw renders the helix ribbon, and helpString gives the help page.
 */
#include "Viewer.h"

#include "HelixRibbon.h"

void Viewer::init() {
  restoreStateFromFile();
  // After the restore, so every start is in stereo whatever the state file held.
  setStereoDisplay(true);
  help();
}

void Viewer::draw() { drawHelixRibbon(Precision::Double, Precision::Single); }

QString Viewer::helpString() const {
  QString text("<h2>B i n o c u l a r S c e n e</h2>");
  text += "You can display in stereo with no change to your application, provided that your hardware "
          "supports stereo display.<br><br>";
  // This bold text matches the warning that the program test expects exactly once on the console.
  text += "If you get a <b>Stereo not supported on this display</b> error message, check that ";
  text += "your machine supports stereo (search for quad-buffer in <i>glxinfo</i> and find stereo glasses !).<br><br>";
  text += "You can then toggle the stereo display by pressing <b>S</b> in any application.";
  return text;
}
