#define SCALE 2.0
float4x4 ProjMatrix;
row_major float3x3 Turn : register(c8);
float Clock = 0;
struct VsIn { float4 pos : POSITION; float4 color : COLOR0; float2 uv : TEXCOORD0; };
struct VsOut { float4 pos : POSITION; float4 color : COLOR0; float2 uv : TEXCOORD0; };
VsOut VS(VsIn i) {
    VsOut o;
    float3 p = mul(Turn, i.pos.xyz);
    o.pos = mul(float4(p * SCALE, 1), ProjMatrix);
    o.color = i.color;
    o.color.a *= saturate(sin(Clock));
    o.uv = i.uv;
    return o;
}
