float4x4 ProjMatrix;
float Reach = 1e30;
float Tiny = 1e-38;
struct V { float4 p : POSITION; float4 c : COLOR0; float2 uv : TEXCOORD0; float2 under : TEXCOORD1; };
V VS(V v) {
    V o = v;
    o.p = mul(v.p, ProjMatrix);
    o.p.x *= v.p.y > 8 ? Reach : 1;
    o.p.w = v.p.x > 12 ? Tiny : (v.p.x < 0 ? -1 : o.p.w);
    o.uv = v.uv * Reach;
    o.under = v.under / 0;
    return o;
}
float4 PS(float4 c : COLOR0, float2 uv : TEXCOORD0, float2 under : TEXCOORD1) : COLOR {
    return float4(uv / 0, log(c.r - 1), sqrt(-c.g)) + c * 1e38;
}
