#pragma once
// The physics object of the kit layer and what it makes: materials, static actors with their
// shapes, the scene that holds actors, and the cooked meshes read back from their stored form.
// The physics object owns its materials and counts the shapes and meshes that exist; an actor owns
// its shapes (releasing the actor releases them); a shape holds a reference on a mesh its geometry
// names. Errors the kit finds go to the installed error callback. Main thread only.

#include "Kits/PhysX/PxGeometry.h"
#include "Kits/PhysX/PxMeshes.h"
#include "Kits/PhysX/PxStreams.h"
#include "Runtime/Core/Containers/DynamicArray.h"

namespace physx
{
class PxRigidActor;
class PxScene;

enum class PxErrorCode : int
{
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode code, const char* message, const char* file, int line) = 0;
};

class PxMaterial
{
public:
    PxReal staticFriction = 0.6f;
    PxReal dynamicFriction = 0.6f;
    PxReal restitution = 0.0f;
};

namespace PxShapeFlag
{
enum Enum : PxU8
{
    eSIMULATION_SHAPE = 1,
    eSCENE_QUERY_SHAPE = 2,
    eTRIGGER_SHAPE = 4,
    eVISUALIZATION = 8,
};
}
typedef PxU8 PxShapeFlags;

class PxShape
{
public:
    PxShape(PxRigidActor& actor, const PxGeometry& geometry, PxMaterial* material, PxShapeFlags flags);
    ~PxShape();
    PxShape(const PxShape&) = delete;
    PxShape& operator=(const PxShape&) = delete;

    PxGeometryType getGeometryType() const { return mGeometry.getType(); }
    const PxGeometryHolder& getGeometry() const { return mGeometry; }
    // Copy the held record out; false (out untouched) when the shape holds another type.
    bool getSphereGeometry(PxSphereGeometry& out) const;
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const;
    bool getBoxGeometry(PxBoxGeometry& out) const;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const;
    // The type cannot change; an invalid record or another type is reported and refused.
    bool setGeometry(const PxGeometry& geometry);

    PxRigidActor* getActor() const { return mActor; }
    const PxTransform& getLocalPose() const { return mLocalPose; }
    void setLocalPose(const PxTransform& pose) { mLocalPose = pose; }
    PxShapeFlags getFlags() const { return mFlags; }
    void setFlags(PxShapeFlags flags) { mFlags = flags; }
    const PxFilterData& getSimulationFilterData() const { return mSimulationFilter; }
    void setSimulationFilterData(const PxFilterData& data) { mSimulationFilter = data; }
    const PxFilterData& getQueryFilterData() const { return mQueryFilter; }
    void setQueryFilterData(const PxFilterData& data) { mQueryFilter = data; }
    PxReal getRestOffset() const { return mRestOffset; }
    void setRestOffset(PxReal offset) { mRestOffset = offset; }
    PxReal getContactOffset() const { return mContactOffset; }
    void setContactOffset(PxReal offset) { mContactOffset = offset; }
    void setMaterials(PxMaterial* const* materials, PxU32 count)
    {
        mMaterial = count > 0 ? materials[0] : nullptr;
    }
    PxMaterial* getMaterial() const { return mMaterial; }

    void* userData = nullptr;

private:
    void AcquireMesh(const PxGeometryHolder& geometry);
    void ReleaseMesh(const PxGeometryHolder& geometry);

    PxRigidActor* mActor;
    PxGeometryHolder mGeometry;
    PxMaterial* mMaterial;
    PxShapeFlags mFlags;
    PxTransform mLocalPose;
    PxFilterData mSimulationFilter;
    PxFilterData mQueryFilter;
    PxReal mRestOffset = 0.0f;
    PxReal mContactOffset = 0.02f;
};

enum class PxConcreteType : int
{
    eRIGID_STATIC = 5,
    eRIGID_DYNAMIC = 6,
};

class PxPhysics;

class PxRigidActor
{
public:
    PxRigidActor(PxPhysics& physics, PxConcreteType type, const PxTransform& pose);
    virtual ~PxRigidActor();
    PxRigidActor(const PxRigidActor&) = delete;
    PxRigidActor& operator=(const PxRigidActor&) = delete;

    PxConcreteType getConcreteType() const { return mType; }
    PxScene* getScene() const { return mScene; }
    const PxTransform& getGlobalPose() const { return mPose; }
    void setGlobalPose(const PxTransform& pose, bool autowake = true);

    // Null (reported) for an invalid geometry.
    PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU32 materialCount,
                         PxShapeFlags flags);
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true);
    PxU32 getNbShapes() const { return static_cast<PxU32>(mShapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    // Leaves the scene, releases the shapes and destroys the actor.
    void release();

    void* userData = nullptr;

private:
    friend class PxScene;
    friend class PxShape;
    PxPhysics& mPhysics;
    PxConcreteType mType;
    PxTransform mPose;
    PxScene* mScene = nullptr;
    dynamic_array<PxShape*> mShapes;
};

class PxRigidStatic : public PxRigidActor
{
public:
    PxRigidStatic(PxPhysics& physics, const PxTransform& pose)
        : PxRigidActor(physics, PxConcreteType::eRIGID_STATIC, pose)
    {
    }
};

class PxScene
{
public:
    explicit PxScene(PxPhysics& physics);
    ~PxScene();
    PxScene(const PxScene&) = delete;
    PxScene& operator=(const PxScene&) = delete;

    // An actor already in a scene is reported and left where it is.
    void addActor(PxRigidActor& actor);
    void removeActor(PxRigidActor& actor, bool wakeOnLostTouch = true);
    PxU32 getNbActors() const { return static_cast<PxU32>(mActors.size()); }
    PxRigidActor* getActor(PxU32 index) const { return mActors[index]; }
    void release();

private:
    PxPhysics& mPhysics;
    dynamic_array<PxRigidActor*> mActors;
};

class PxPhysics
{
public:
    explicit PxPhysics(PxErrorCallback* errorCallback);
    ~PxPhysics();
    PxPhysics(const PxPhysics&) = delete;
    PxPhysics& operator=(const PxPhysics&) = delete;

    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    PxU32 getNbMaterials() const { return static_cast<PxU32>(mMaterials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxScene* createScene();

    // Null (reported) when the bytes are not a complete cooked mesh of the asked kind.
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
    PxConvexMesh* createConvexMesh(PxInputStream& stream);

    PxU32 getNbShapes() const { return mShapeCount; }
    PxU32 getNbTriangleMeshes() const { return mTriangleMeshCount; }
    PxU32 getNbConvexMeshes() const { return mConvexMeshCount; }

    void reportError(PxErrorCode code, const char* message) const;
    // Destroys the materials and the physics object. Actors, scenes and meshes go first.
    void release();

private:
    friend class PxRigidActor;
    friend class PxBaseMesh;
    bool ReadMesh(PxInputStream& stream, PxU32 tag, PxBaseMesh& mesh) const;
    void destroyMesh(PxBaseMesh* mesh);

    PxErrorCallback* mErrorCallback;
    dynamic_array<PxMaterial*> mMaterials;
    PxU32 mShapeCount = 0;
    PxU32 mTriangleMeshCount = 0;
    PxU32 mConvexMeshCount = 0;
};

// The physics object, made under the Physics label; null for another version.
PxPhysics* PxCreatePhysics(PxU32 version, PxErrorCallback* errorCallback);
} // namespace physx
