#include "Kits/PhysX/PxPhysics.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"

namespace physx
{
// --- shapes

PxShape::PxShape(PxRigidActor& actor, const PxGeometry& geometry, PxMaterial* material, PxShapeFlags flags)
    : mActor(&actor), mGeometry(geometry), mMaterial(material), mFlags(flags)
{
    AcquireMesh(mGeometry);
}

PxShape::~PxShape()
{
    ReleaseMesh(mGeometry);
}

void PxShape::AcquireMesh(const PxGeometryHolder& geometry)
{
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
        geometry.convexMesh().convexMesh->acquireReference();
    else if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        geometry.triangleMesh().triangleMesh->acquireReference();
}

void PxShape::ReleaseMesh(const PxGeometryHolder& geometry)
{
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
        geometry.convexMesh().convexMesh->release();
    else if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        geometry.triangleMesh().triangleMesh->release();
}

bool PxShape::getSphereGeometry(PxSphereGeometry& out) const
{
    if (getGeometryType() != PxGeometryType::eSPHERE)
        return false;
    out = mGeometry.sphere();
    return true;
}

bool PxShape::getCapsuleGeometry(PxCapsuleGeometry& out) const
{
    if (getGeometryType() != PxGeometryType::eCAPSULE)
        return false;
    out = mGeometry.capsule();
    return true;
}

bool PxShape::getBoxGeometry(PxBoxGeometry& out) const
{
    if (getGeometryType() != PxGeometryType::eBOX)
        return false;
    out = mGeometry.box();
    return true;
}

bool PxShape::getConvexMeshGeometry(PxConvexMeshGeometry& out) const
{
    if (getGeometryType() != PxGeometryType::eCONVEXMESH)
        return false;
    out = mGeometry.convexMesh();
    return true;
}

bool PxShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const
{
    if (getGeometryType() != PxGeometryType::eTRIANGLEMESH)
        return false;
    out = mGeometry.triangleMesh();
    return true;
}

bool PxShape::setGeometry(const PxGeometry& geometry)
{
    PxPhysics& physics = mActor->mPhysics;
    if (geometry.getType() != getGeometryType())
    {
        physics.reportError(PxErrorCode::eINVALID_PARAMETER,
                            "PxShape::setGeometry(): Invalid geometry type change");
        return false;
    }
    if (!IsGeometryValid(geometry))
    {
        physics.reportError(PxErrorCode::eINVALID_PARAMETER, "PxShape::setGeometry(): Invalid geometry");
        return false;
    }
    // Take the new mesh's reference before dropping the old one: they may be the same mesh.
    PxGeometryHolder replacement(geometry);
    AcquireMesh(replacement);
    ReleaseMesh(mGeometry);
    mGeometry = replacement;
    return true;
}

// --- actors

PxRigidActor::PxRigidActor(PxPhysics& physics, PxConcreteType type, const PxTransform& pose)
    : mPhysics(physics), mType(type), mPose(pose), mShapes(kMemPhysics)
{
}

PxRigidActor::~PxRigidActor()
{
    for (PxShape* shape : mShapes)
    {
        MOXEL_DELETE(shape, kMemPhysics);
        --mPhysics.mShapeCount;
    }
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool)
{
    if (!pose.p.isFinite() || !std::isfinite(pose.q.x) || !std::isfinite(pose.q.y) ||
        !std::isfinite(pose.q.z) || !std::isfinite(pose.q.w))
    {
        mPhysics.reportError(PxErrorCode::eINVALID_PARAMETER,
                             "PxRigidActor::setGlobalPose: pose is not valid.");
        return;
    }
    mPose = pose;
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, PxMaterial* const* materials,
                                   PxU32 materialCount, PxShapeFlags flags)
{
    if (!IsGeometryValid(geometry))
    {
        mPhysics.reportError(PxErrorCode::eINVALID_PARAMETER,
                             "PxRigidActor::createShape: geometry is not valid");
        return nullptr;
    }
    if (materialCount == 0 || materials == nullptr || materials[0] == nullptr)
    {
        mPhysics.reportError(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::createShape: material is null");
        return nullptr;
    }
    if (!mShapes.reserve(mShapes.size() + 1))
        return nullptr;
    PxShape* shape = MOXEL_NEW(PxShape, kMemPhysics, *this, geometry, materials[0], flags);
    if (shape == nullptr)
        return nullptr;
    mShapes.push_back(shape);
    ++mPhysics.mShapeCount;
    return shape;
}

void PxRigidActor::detachShape(PxShape& shape, bool)
{
    PxShape** found = std::find(mShapes.begin(), mShapes.end(), &shape);
    if (found == mShapes.end())
    {
        mPhysics.reportError(PxErrorCode::eINVALID_PARAMETER,
                             "PxRigidActor::detachShape: shape is not attached");
        return;
    }
    mShapes.erase(found);
    MOXEL_DELETE(&shape, kMemPhysics);
    --mPhysics.mShapeCount;
}

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < mShapes.size() && written < bufferSize; ++i)
        buffer[written++] = mShapes[i];
    return written;
}

void PxRigidActor::release()
{
    if (mScene != nullptr)
        mScene->removeActor(*this);
    PxRigidActor* self = this;
    MOXEL_DELETE(self, kMemPhysics);
}

// --- scene

PxScene::PxScene(PxPhysics& physics) : mPhysics(physics), mActors(kMemPhysics) {}

PxScene::~PxScene()
{
    for (PxRigidActor* actor : mActors)
        actor->mScene = nullptr;
}

void PxScene::addActor(PxRigidActor& actor)
{
    if (actor.mScene != nullptr)
    {
        mPhysics.reportError(PxErrorCode::eINVALID_OPERATION,
                             "PxScene::addActor: actor already belongs to a scene");
        return;
    }
    if (!mActors.push_back(&actor))
        return;
    actor.mScene = this;
}

void PxScene::removeActor(PxRigidActor& actor, bool)
{
    PxRigidActor** found = std::find(mActors.begin(), mActors.end(), &actor);
    if (found == mActors.end())
        return;
    mActors.erase(found);
    actor.mScene = nullptr;
}

void PxScene::release()
{
    PxScene* self = this;
    MOXEL_DELETE(self, kMemPhysics);
}

// --- physics object

PxPhysics::PxPhysics(PxErrorCallback* errorCallback) : mErrorCallback(errorCallback), mMaterials(kMemPhysics)
{
}

PxPhysics::~PxPhysics()
{
    for (PxMaterial* material : mMaterials)
        MOXEL_DELETE(material, kMemPhysics);
}

void PxPhysics::reportError(PxErrorCode code, const char* message) const
{
    if (mErrorCallback != nullptr)
        mErrorCallback->reportError(code, message, __FILE__, __LINE__);
}

PxMaterial* PxPhysics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    if (!mMaterials.reserve(mMaterials.size() + 1))
        return nullptr;
    PxMaterial* material = MOXEL_NEW(PxMaterial, kMemPhysics);
    if (material == nullptr)
        return nullptr;
    material->staticFriction = staticFriction;
    material->dynamicFriction = dynamicFriction;
    material->restitution = restitution;
    mMaterials.push_back(material);
    return material;
}

PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < mMaterials.size() && written < bufferSize; ++i)
        buffer[written++] = mMaterials[i];
    return written;
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    return MOXEL_NEW(PxRigidStatic, kMemPhysics, *this, pose);
}

PxScene* PxPhysics::createScene()
{
    return MOXEL_NEW(PxScene, kMemPhysics, *this);
}

bool PxPhysics::ReadMesh(PxInputStream& stream, PxU32 tag, PxBaseMesh& mesh) const
{
    PxU32 header[4];
    if (stream.read(header, sizeof(header)) != sizeof(header) || header[0] != tag ||
        header[1] != kCookedMeshFormat)
    {
        reportError(PxErrorCode::eINVALID_PARAMETER,
                    "Cooked mesh data is not of the expected kind or format.");
        return false;
    }
    const PxU32 vertexCount = header[2];
    const PxU32 triangleCount = header[3];
    // Sizes come from the data: refuse counts that cannot be real before allocating for them.
    constexpr PxU32 kMaxCount = 1u << 26;
    if (vertexCount == 0 || triangleCount == 0 || vertexCount > kMaxCount || triangleCount > kMaxCount ||
        !mesh.mVertices.resize(vertexCount) || !mesh.mIndices.resize(static_cast<size_t>(triangleCount) * 3))
    {
        reportError(PxErrorCode::eINVALID_PARAMETER, "Cooked mesh data holds invalid counts.");
        return false;
    }
    const PxU32 vertexBytes = vertexCount * 12;
    const PxU32 indexBytes = triangleCount * 12;
    if (stream.read(mesh.mVertices.data(), vertexBytes) != vertexBytes ||
        stream.read(mesh.mIndices.data(), indexBytes) != indexBytes)
    {
        reportError(PxErrorCode::eINVALID_PARAMETER, "Cooked mesh data ends early.");
        return false;
    }
    for (PxU32 index : mesh.mIndices)
    {
        if (index >= vertexCount)
        {
            reportError(PxErrorCode::eINVALID_PARAMETER, "Cooked mesh data holds an index out of range.");
            return false;
        }
    }
    return true;
}

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    PxTriangleMesh* mesh = MOXEL_NEW(PxTriangleMesh, kMemPhysics, *this);
    if (mesh == nullptr)
        return nullptr;
    if (!ReadMesh(stream, kCookedTriangleMeshTag, *mesh))
    {
        MOXEL_DELETE(mesh, kMemPhysics);
        return nullptr;
    }
    ++mTriangleMeshCount;
    return mesh;
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    PxConvexMesh* mesh = MOXEL_NEW(PxConvexMesh, kMemPhysics, *this);
    if (mesh == nullptr)
        return nullptr;
    if (!ReadMesh(stream, kCookedConvexMeshTag, *mesh))
    {
        MOXEL_DELETE(mesh, kMemPhysics);
        return nullptr;
    }
    ++mConvexMeshCount;
    return mesh;
}

void PxPhysics::destroyMesh(PxBaseMesh* mesh)
{
    if (mesh->mConvex)
    {
        --mConvexMeshCount;
        PxConvexMesh* convex = static_cast<PxConvexMesh*>(mesh);
        MOXEL_DELETE(convex, kMemPhysics);
    }
    else
    {
        --mTriangleMeshCount;
        PxTriangleMesh* triangles = static_cast<PxTriangleMesh*>(mesh);
        MOXEL_DELETE(triangles, kMemPhysics);
    }
}

void PxPhysics::release()
{
    PxPhysics* self = this;
    MOXEL_DELETE(self, kMemPhysics);
}

PxPhysics* PxCreatePhysics(PxU32 version, PxErrorCallback* errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        if (errorCallback != nullptr)
            errorCallback->reportError(PxErrorCode::eINVALID_PARAMETER,
                                       "Wrong version: physics version is 0x03030300", __FILE__, __LINE__);
        return nullptr;
    }
    return MOXEL_NEW(PxPhysics, kMemPhysics, errorCallback);
}
} // namespace physx
