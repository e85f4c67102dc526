// The saved sheet against a runtime store in both colour spaces: colours and colour-flagged floats
// the sheet takes from the store come back in gamma, and assigned back they enter the store in
// linear space while the player renders linear (w never converted); in gamma space both ways copy.
// Texture companions never become saved colours, and a second merge adds nothing.

#include <gtest/gtest.h>

#include "Runtime/Graphics/ColorSpaceConversion.h"
#include "Runtime/Graphics/Materials/MaterialPropertySheet.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Materials/Tests/ScopedColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
int ID(const char* name)
{
    InitPropertyNameTable();
    return PropertyNameToID(name);
}

TEST(MaterialPropertySheet, SavedColoursMeetTheStoreInItsColourSpace)
{
    for (const int space : {0, 1})
    {
        SCOPED_TRACE(space == 1 ? "linear" : "gamma");
        ScopedColorSpace colourSpace(space);
        const float stored = space == 1 ? GammaToLinearSpace(0.5f) : 0.5f; // about 0.214 in linear
        ShaderPropertyStore store(kMemMaterial);
        store.SetVector(ID("_SheetColor"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropFlagColor);
        store.SetFloat(ID("_SheetGammaFloat"), kShaderPropFlagColor, 0.5f);
        store.SetFloat(ID("_SheetPlainFloat"), 0, 0.5f);
        store.SetTextureAndScaleOffset(FastTexturePropertyName(ID("_SheetTex")), 0, 2.0f, 3.0f, 0.5f, 0.25f);
        const int colour = store.Find(ID("_SheetColor"), kShaderPropVector);
        ASSERT_GE(colour, 0);
        EXPECT_NEAR(store.GetRawVectorAt(colour).x, stored, 1e-6f);

        MoxelPropertySheet sheet;
        EXPECT_TRUE(sheet.AddNewShaderProperties(store));
        EXPECT_FALSE(sheet.AddNewShaderProperties(store)) << "nothing is left to add";
        ASSERT_NE(sheet.FindColor(ID("_SheetColor")), nullptr);
        EXPECT_NEAR(sheet.FindColor(ID("_SheetColor"))->r, 0.5f, 1e-5f) << "back in gamma";
        EXPECT_FLOAT_EQ(sheet.FindColor(ID("_SheetColor"))->a, 0.5f);
        EXPECT_NEAR(*sheet.FindFloat(ID("_SheetGammaFloat")), 0.5f, 1e-5f);
        EXPECT_FLOAT_EQ(*sheet.FindFloat(ID("_SheetPlainFloat")), 0.5f);
        EXPECT_EQ(sheet.m_Colors.size(), 1u) << "the texture's _ST, _TexelSize and _HDR are no colours";
        ASSERT_NE(sheet.FindTexEnv(ID("_SheetTex")), nullptr);
        EXPECT_EQ(sheet.FindTexEnv(ID("_SheetTex"))->m_Scale, Vector2f(2.0f, 3.0f));
        EXPECT_EQ(sheet.FindTexEnv(ID("_SheetTex"))->m_Offset, Vector2f(0.5f, 0.25f));
        EXPECT_TRUE(sheet.FindTexEnv(ID("_SheetTex"))->m_Texture.IsNull());

        // Saved gamma values of an author enter the store converted.
        *sheet.FindColor(ID("_SheetColor")) = ColorRGBAf(1.0f, 0.5f, 0.0f, 0.5f);
        *sheet.FindFloat(ID("_SheetGammaFloat")) = 0.25f;
        *sheet.FindFloat(ID("_SheetPlainFloat")) = 0.25f;
        sheet.AssignDefinedPropertiesTo(store);
        const Vector4f raw = store.GetRawVectorAt(colour);
        EXPECT_FLOAT_EQ(raw.x, 1.0f);
        EXPECT_NEAR(raw.y, stored, 1e-6f);
        EXPECT_FLOAT_EQ(raw.z, 0.0f);
        EXPECT_FLOAT_EQ(raw.w, 0.5f) << "alpha is never converted";
        EXPECT_NEAR(store.GetRawFloatAt(store.Find(ID("_SheetGammaFloat"), kShaderPropFloat)),
                    space == 1 ? GammaToLinearSpace(0.25f) : 0.25f, 1e-6f);
        EXPECT_FLOAT_EQ(store.GetRawFloatAt(store.Find(ID("_SheetPlainFloat"), kShaderPropFloat)), 0.25f);
        const Vector4f back = store.GetVectorAt(colour);
        EXPECT_NEAR(back.y, 0.5f, 1e-5f) << "and come back in gamma within float precision";
    }
}

TEST(MaterialPropertySheet, EntriesOfAnotherKindOrAbsentFromTheStoreAreLeftAlone)
{
    ShaderPropertyStore store(kMemMaterial);
    store.SetVector(ID("_SheetOnlyVector"), Vector4f(1, 2, 3, 4), 0);
    MoxelPropertySheet sheet;
    sheet.InsertFloat(ID("_SheetOnlyVector"), 9.0f);
    sheet.InsertFloat(ID("_SheetNotInStore"), 9.0f);
    sheet.AssignDefinedPropertiesTo(store);
    EXPECT_EQ(store.GetPropertyCount(), 1) << "the store never gains properties";
    EXPECT_EQ(store.GetVectorAt(0), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(sheet.m_Floats.size(), 2u);
}
} // namespace
