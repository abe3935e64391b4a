// Colour differences of two CIELAB colours, computed by Little CMS so that
// every form ranks and accepts colours the same way.
#pragma once

// CIEDE2000 with weights Kl, Kc, Kh (every caller passes 1, 1, 1).
float DeltaE2000(double L1, double a1, double b1, double L2, double a2, double b2, double Kl = 1, double Kc = 1,
                 double Kh = 1);
// CIE94 of Little CMS; the first colour is the reference.
float DeltaE94(float L1, float a1, float b1, float L2, float a2, float b2);
