// Named colours (components in 0..1) for material groups and colour texts.
#pragma once

struct ColorName {
    const char* name;
    float r, g, b;
};

// The whole table, searched from its start.
const ColorName* ColorNameTable(int& count);
// The first entry whose name equals `name` exactly (case-sensitive), or null.
const ColorName* FindColorName(const char* name);

// Reads up to n blank-separated numbers from text in the "C" locale; the count read.
int ScanFloatsC(const char* text, float* out, int n);
