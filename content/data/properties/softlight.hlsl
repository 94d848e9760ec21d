// Soft-light draw mode. As the overlay mode, the program composites the image over a copy of
// the backdrop itself; the colours combine by the soft-light rule: a dark image colour
// darkens the backdrop a little, a light one lightens it, mid-grey leaves it as it is.

sampler2D Image : register(s0);
sampler2D Backdrop : register(s1);

float SoftLight(float s, float d) {
    float lifted = d <= 0.25 ? ((16 * d - 12) * d + 4) * d : sqrt(d);
    return s <= 0.5 ? d - (1 - 2 * s) * d * (1 - d) : d + (2 * s - 1) * (lifted - d);
}

float4 PS(float4 color : COLOR0, float2 uv : TEXCOORD0, float2 under : TEXCOORD1) : COLOR {
    float4 src = tex2D(Image, uv) * color;
    float4 dst = tex2D(Backdrop, under);
    float a = src.a;
    float3 s = a > 0 ? src.rgb / a : 0;
    float3 mixed = float3(SoftLight(s.r, dst.r), SoftLight(s.g, dst.g), SoftLight(s.b, dst.b));
    return float4(dst.rgb * (1 - a) + a * mixed, a + dst.a * (1 - a));
}
