#pragma once
// The atlas layout call of MoxelEngine.Texture2D (GenerateAtlas).

void RegisterTexture2DAtlasBindings();
