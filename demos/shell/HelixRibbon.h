// The spiral ribbon several demos draw: a strip that winds about the y axis, climbing from
// y = -0.5 and narrowing towards the axis, red-orange at the bottom and blue at the top.
#pragma once

// Whether a constant of the ribbon takes part in its arithmetic in float or double.
enum class Precision { Single, Double };

// Sends one GL_QUAD_STRIP of 200 steps (a colour, a normal and two vertices each) in the
// current coordinate system. slope is the precision of the radius slope 0.8, rise that of
// the 0.05 by which the inner edge stands above the outer one. Changes no other GL state.
void drawHelixRibbon(Precision slope = Precision::Double, Precision rise = Precision::Double);
