#define SCREEN 1
sampler2D Top : register(s0);
sampler Under;
float Mix = 0.75;
row_major float2x2 Turn = {1, 0, 0, 1};
struct In { float4 tint : COLOR; float4 uv : TEXCOORD0; float4 back : TEXCOORD1; };
float3 Rule(float3 s, float3 d) {
#ifdef SCREEN
    return 1 - (1 - s) * (1 - d);
#else
    return s * d;
#endif
}
float4 PS(In i) : COLOR {
    float4 top = tex2Dproj(Top, i.uv) * i.tint;
    float4 under = tex2D(Under, mul(Turn, i.back.xy));
    float3 straight = top.a > 0 ? top.rgb / top.a : (float3)0;
    float4 o;
    o.rgb = lerp(under.rgb, Rule(straight, under.rgb), top.a * Mix);
    o.a = max(top.a, under.a);
    return any(o < 0) ? float4(1, 0, 1, 1) : o;
}
