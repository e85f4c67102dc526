#pragma once
// Geometry records of the physics kit layer: sphere, capsule (along its local X axis), box and
// meshes with a scale. A record only describes a shape; a shape keeps its own copy. Mesh records
// point at a cooked mesh without owning it (the shape that stores the record takes a reference).

#include <cstring>

#include "Kits/PhysX/PxMath.h"

namespace physx
{
class PxConvexMesh;
class PxTriangleMesh;

enum class PxGeometryType : int
{
    eSPHERE = 0,
    ePLANE = 1,
    eCAPSULE = 2,
    eBOX = 3,
    eCONVEXMESH = 4,
    eTRIANGLEMESH = 5,
    eHEIGHTFIELD = 6,
    eINVALID = -1,
};

class PxGeometry
{
public:
    PxGeometryType getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType type) : mType(type) {}
    PxGeometryType mType;
};

class PxSphereGeometry : public PxGeometry
{
public:
    explicit PxSphereGeometry(PxReal r = 0.0f) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    bool isValid() const { return std::isfinite(radius) && radius > 0.0f; }
    PxReal radius;
};

// Half height is half the length of the straight part; the caps add the radius at each end.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry(PxReal r = 0.0f, PxReal hh = 0.0f)
        : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh)
    {
    }
    bool isValid() const
    {
        return std::isfinite(radius) && std::isfinite(halfHeight) && radius > 0.0f && halfHeight >= 0.0f;
    }
    PxReal radius;
    PxReal halfHeight;
};

class PxBoxGeometry : public PxGeometry
{
public:
    explicit PxBoxGeometry(const PxVec3& he = PxVec3()) : PxGeometry(PxGeometryType::eBOX), halfExtents(he) {}
    bool isValid() const
    {
        return halfExtents.isFinite() && halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f;
    }
    PxVec3 halfExtents;
};

// Scale along the axes of rotation, applied to the mesh's vertices.
struct PxMeshScale
{
    PxMeshScale() : scale(1.0f, 1.0f, 1.0f) {}
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
    // Finite and non-zero on every axis.
    bool isValid() const { return scale.isFinite() && scale.x != 0.0f && scale.y != 0.0f && scale.z != 0.0f; }
    PxVec3 scale;
    PxQuat rotation;
};

class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH), convexMesh(nullptr) {}
    PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s)
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh)
    {
    }
    bool isValid() const { return convexMesh != nullptr && scale.isValid(); }
    PxMeshScale scale;
    PxConvexMesh* convexMesh;
};

class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH), meshFlags(0), triangleMesh(nullptr)
    {
    }
    PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s, PxU8 flags = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), meshFlags(flags), triangleMesh(mesh)
    {
    }
    bool isValid() const { return triangleMesh != nullptr && scale.isValid(); }
    PxMeshScale scale;
    PxU8 meshFlags;
    PxTriangleMesh* triangleMesh;
};

// Holds any one geometry record by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() { storeAny(PxSphereGeometry()); }
    explicit PxGeometryHolder(const PxGeometry& geometry) { storeAny(geometry); }

    PxGeometryType getType() const { return any().getType(); }
    const PxGeometry& any() const { return *reinterpret_cast<const PxGeometry*>(&mStorage); }
    const PxSphereGeometry& sphere() const { return mStorage.sphere; }
    const PxCapsuleGeometry& capsule() const { return mStorage.capsule; }
    const PxBoxGeometry& box() const { return mStorage.box; }
    const PxConvexMeshGeometry& convexMesh() const { return mStorage.convex; }
    const PxTriangleMeshGeometry& triangleMesh() const { return mStorage.triangles; }

    // False, keeping the held record, for a type this holder does not know.
    bool storeAny(const PxGeometry& geometry);

private:
    union Storage
    {
        Storage() : sphere() {}
        PxSphereGeometry sphere;
        PxCapsuleGeometry capsule;
        PxBoxGeometry box;
        PxConvexMeshGeometry convex;
        PxTriangleMeshGeometry triangles;
    } mStorage;
};

// Whether the record's values make a shape the kit can use.
bool IsGeometryValid(const PxGeometry& geometry);
} // namespace physx
