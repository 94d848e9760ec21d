float4 PS(float2 t : TEXCOORD0) : COLOR {
    /* unterminated
