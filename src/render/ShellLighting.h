// Software lighting of the transform-and-light drawing paths: the render state's
// added lights and current material, combined per vertex in one coordinate space.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Matrix4.h"
#include "base/Point3.h"

class RenderState;
struct RenderLight;

// A light of the render state in the lighting space, with its products with the
// material.
struct SoftwareLight {
    const RenderLight* light = nullptr;
    Point3 position, direction;
    Point3 colour;    // light colour (times the per-vertex diffuse source)
    Point3 specular;  // light colour x material specular
    Point3 ambient;   // light ambient x material ambient
};

// The lights and material of one draw. toSpace takes world coordinates to the
// space of the points and normals handed to Light (the inverse model matrix for
// model space, the view matrix for eye space); viewer is the eye in that space.
// Angles between light and normal hold in that space only while it is the
// world turned and uniformly scaled; under any other scale the points and
// normals are taken to the world (the normals by the inverse transpose) and
// lit there. The light list is per thread and reused by the next
// SoftwareLighting made.
struct SoftwareLighting {
    SoftwareLighting(const RenderState& rs, const Matrix4& toSpace, const Point3& viewer);
    // The length in world units of a vector of the lighting space: a light's
    // range and attenuation are distances of the world, whatever the scale of
    // the space the points are given in.
    float WorldLength(const Point3& v) const;

    // The packed diffuse and specular words of a vertex at P with normal N; a null
    // vertexColour uses the material's diffuse colour. Two-sided lighting turns N
    // towards the viewer.
    void Light(const Point3& P, Point3 N, const Point3* vertexColour, uint32_t& colourOut,
               uint32_t& specularOut) const;

    Point3 emissive, diffuse, specular;
    float power = 0;
    uint32_t alpha = 255;
    bool hasSpecular = false;
    bool twoSided = false;
    Point3 viewer;
    // The images of the lighting space's axes in the world (the linear part of
    // the inverse of toSpace); rigid when that part keeps lengths, similar when
    // it keeps angles (orthogonal axes of one length).
    Point3 worldAxes[3];
    bool rigid = true;
    bool similar = true;
    // Without similar: the lighting space's points to the world, and its
    // normals to the world's (the transpose of toSpace's linear part).
    Matrix4 toWorld;
    Point3 normalRows[3];
    std::vector<SoftwareLight>& lights;
};
