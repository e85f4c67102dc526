#pragma once
// Part of the serialization layer (Tools/Layers.txt): the stored form of polygons, kept beside
// them.
// How a Polygon2D is serialized: one field "m_Paths", a "vector" of paths, each a "vector" of
// "Vector2f". Owners (the 2-D colliders) write the whole polygon under their own field with the
// type name "Polygon2D". Include this header wherever a polygon is serialized.

#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

template <>
struct SerializeTraits<Polygon2D>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction>
    static void Transfer(Polygon2D& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
        {
            // Read into paths of the polygon's own label, then take them over through SetPath,
            // so every path of the polygon stays under the label of its outer array.
            Polygon2D::Paths stored(data.GetMemoryLabel());
            transfer.Transfer(stored, "m_Paths");
            data.SetPathCount(static_cast<int>(stored.size()));
            for (size_t index = 0; index < stored.size(); ++index)
                data.SetPath(static_cast<int>(index), stored[index]);
        }
        else
        {
            transfer.Transfer(data.m_Paths, "m_Paths");
        }
    }
};
