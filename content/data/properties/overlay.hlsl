// Overlay draw mode. Drawn with blending off over a copy of what lies under the image, so
// the program makes the finished pixel itself: the image (premultiplied, times the vertex
// colour) over the backdrop, its colour combined with the backdrop's by the overlay rule.

sampler2D Image : register(s0);
sampler2D Backdrop : register(s1);

float Overlay(float s, float d) {
    return d < 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
}

float4 PS(float4 color : COLOR0, float2 uv : TEXCOORD0, float2 under : TEXCOORD1) : COLOR {
    float4 src = tex2D(Image, uv) * color;
    float4 dst = tex2D(Backdrop, under);
    float a = src.a;
    float3 s = a > 0 ? src.rgb / a : 0;
    float3 mixed = float3(Overlay(s.r, dst.r), Overlay(s.g, dst.g), Overlay(s.b, dst.b));
    return float4(dst.rgb * (1 - a) + a * mixed, a + dst.a * (1 - a));
}
